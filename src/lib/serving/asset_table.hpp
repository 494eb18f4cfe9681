#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvelo {

struct EmbeddedAsset {
    std::string_view path;    // "/index.html", "/assets/…"; empty marks a free slot
    std::string_view brotli;  // one raw brotli stream
};

struct PageHashes {
    std::string_view page;
    std::span<const std::string_view> hashes;
};

// The web application as the build embedded it. `slots` is an open-addressed table whose size is
// a power of two, filled by the build with the same hash and probing that `find` uses, so a
// lookup costs one hash and, almost always, one comparison.
struct AssetTable {
    std::span<const EmbeddedAsset> slots;
    std::span<const std::string_view> script_hashes;  // "'sha256-…'" of every script asset
    std::span<const PageHashes> pages;                // hashes of each page's inline scripts

    const EmbeddedAsset* find(std::string_view path) const;
    std::span<const std::string_view> page_hashes(std::string_view page) const;
};

// FNV-1a, 64 bits; the asset generator computes the same.
std::uint64_t asset_slot_hash(std::string_view path);

// The table compiled into the program.
const AssetTable& embedded_app_assets();

}  // namespace tarvelo
