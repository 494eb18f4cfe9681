#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "install/header_record.hpp"
#include "install/package_entries.hpp"

namespace tarvelo::install {

inline constexpr std::uint64_t kPackageSizeLimit = 536870912;
inline constexpr std::uint64_t kFileSizeLimit = 67108864;

// Dot-separated parts, each non-empty and made of a-z, 0-9 and "-".
bool is_valid_game_id(std::string_view id);
// Exactly three dot-separated parts of ASCII digits, none empty.
bool is_valid_version(std::string_view version);

struct ManifestIdentity {
    std::string id;
    std::string version;
};

Expected<ManifestIdentity, std::string> check_manifest(std::string_view manifest_data);
Expected<TvpkManifest, std::string> check_header(std::string_view header_data, const ManifestIdentity& manifest);
// The two package limits, apart so that they can be tried without half a gigabyte of data.
PackageCheck check_declared_size(std::uint64_t declared);
PackageCheck check_content_size(std::uint64_t sum);
PackageCheck check_size_limits(const TvpkManifest& header, const PackageEntries& entries);

}  // namespace tarvelo::install
