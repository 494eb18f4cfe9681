#include "platform/new_window.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace tarvelo::platform {

namespace {

// Longer than any address a person follows; a page cannot hand the desktop an endless argument.
constexpr std::size_t kMaxUriLength = 8192;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool opens_in_default_handler(std::string_view uri) {
    if (uri.empty() || uri.size() > kMaxUriLength) return false;
    // Control characters and spaces never belong in an address that a page built honestly.
    if (std::any_of(uri.begin(), uri.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return false;
    }
    std::string_view rest;
    if (starts_with_ignoring_case(uri, "https://"))
        rest = uri.substr(8);
    else if (starts_with_ignoring_case(uri, "http://"))
        rest = uri.substr(7);
    else
        return false;
    // A host must follow the scheme.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

}  // namespace tarvelo::platform
