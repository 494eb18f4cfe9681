// Any text the operator page may send as an address: the normaliser must answer, never crash,
// and whatever it admits must be an http or https address that normalises to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "browser/browser_address.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = tarvelo::browser::normalize_browser_url(text);
    if (!address) return 0;
    if (address->scheme != "http" && address->scheme != "https") std::abort();
    const auto again = tarvelo::browser::normalize_browser_url(address->href);
    if (!again || again->href != address->href) std::abort();
    return 0;
}
