// Any answer a browser page may give to the probe: the reader must answer, never crash or
// recurse without bound, and a record it reads must write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser/browser_probe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = tarvelo::browser::read_browser_probe(text);
    if (!record) return 0;
    const std::string written = tarvelo::browser::serialize_browser_probe(*record);
    const auto again = tarvelo::browser::read_browser_probe(written);
    if (!again || tarvelo::browser::serialize_browser_probe(*again) != written) std::abort();
    return 0;
}
