// Any bytes as a package file: the reader and its two archive checks must answer, never crash, and
// a package read holds no two entries that land on one file.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "install/package_entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvelo::install;
    auto entries = read_package_entries(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!entries) return 0;
    if (entries->empty()) __builtin_trap();
    std::set<std::vector<std::string_view>> landed;
    for (const auto& entry : *entries) {
        if (find_entry(*entries, entry.name) != &entry) __builtin_trap();
        const auto path = entry_path(entry.name);
        if (path && !landed.insert(*path).second) __builtin_trap();
    }
    (void)check_required_entries(*entries);
    (void)check_entry_names(*entries);
    return 0;
}
