#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace tarvelo::install {

// One archive entry: its name exactly as stored and its stored bytes. The bytes are a view into
// the package file's bytes, which the reader's caller keeps for as long as it uses the entries:
// copying half a gigabyte out of the file would double the installation's memory and time.
struct PackageEntry {
    std::string name;
    std::string_view data;
};

using PackageEntries = std::vector<PackageEntry>;
using PackageCheck = Expected<void, std::string>;

// Told of each stretch of the package's bytes that a step has finished reading, so that the pages
// of a mapped package go back to the system as it goes rather than all staying until the end.
using ReleaseBytes = std::function<void(std::string_view)>;

inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kScreenEntry = "screen/index.html";
inline constexpr std::string_view kHeaderEntry = "TVPK.json";

// Walks the local headers from the first byte; the central directory is never read. The entries
// view `file`, which must outlive them. No two of them land on one file (see `entry_path`): the
// checks read an entry by its name and the extraction writes each where its path leads, so two
// such entries would be checked as the one and installed as the other.
Expected<PackageEntries, std::string> read_package_entries(std::string_view file);

// Where an entry lands below the version folder: its name's components, "/" and "\" both
// separating them, a "." after the first dropped. None when a component is no ordinary name: a
// drive prefix, a leading ".", "..", or an empty one.
std::optional<std::vector<std::string_view>> entry_path(std::string_view name);

// The entry of exactly that name.
const PackageEntry* find_entry(const PackageEntries& entries, std::string_view name);

PackageCheck check_required_entries(const PackageEntries& entries);
PackageCheck check_entry_names(const PackageEntries& entries);

}  // namespace tarvelo::install
