/*
 * Copies a JavaScript value's text into a std::string through a GBytes whose reference is dropped
 * on every return path.
 */
#include "platform/gtk/js_strings.hpp"

#include <memory>

namespace tarvelo::platform::gtk {

namespace {

struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesUnref>;

}  // namespace

std::string js_string_bytes(JSCValue* value) {
    BytesPtr bytes(jsc_value_to_string_as_bytes(value));
    // A conversion that yields no bytes gives an empty string.
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    return data ? std::string(data, size) : std::string();
}

}  // namespace tarvelo::platform::gtk
