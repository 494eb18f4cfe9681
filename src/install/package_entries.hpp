#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/expected.hpp"

namespace tarvelo::install {

// One archive entry: its name exactly as stored and a copy of its stored bytes.
struct PackageEntry {
    std::string name;
    std::string data;
};

using PackageEntries = std::vector<PackageEntry>;
using PackageCheck = Expected<void, std::string>;

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kScreenEntry = "screen/index.html";
inline constexpr std::string_view kHeaderEntry = "TVPK.json";

// Walks the local headers from the first byte; the central directory is never read.
Expected<PackageEntries, std::string> read_package_entries(std::string_view file);

// The first entry of exactly that name, in archive order.
const PackageEntry* find_entry(const PackageEntries& entries, std::string_view name);

PackageCheck check_required_entries(const PackageEntries& entries);
PackageCheck check_entry_names(const PackageEntries& entries);

}  // namespace tarvelo::install
