// Any name a page may suggest for a download: the saved name is one plain, visible file name of
// bounded length, and cleaning it again changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/download_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view suggested(reinterpret_cast<const char*>(data), size);
    const std::string name = tarvelo::platform::safe_download_name(suggested);
    if (name.empty() || name.size() > 200) std::abort();
    if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') std::abort();
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) std::abort();
    }
    if (tarvelo::platform::safe_download_name(name) != name) std::abort();
    return 0;
}
