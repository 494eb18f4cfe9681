// Any bytes as a package file: the reader and its two archive checks must answer, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/package_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelo::install;
    auto entries = read_package_entries(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entries) return 0;
    if (entries->empty()) __builtin_trap();
    (void)check_required_entries(*entries);
    (void)check_entry_names(*entries);
    return 0;
}
