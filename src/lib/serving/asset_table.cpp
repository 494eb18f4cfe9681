/*
 * Finds an embedded asset by hashing its path and probing onward from that slot, and a page's
 * script hashes by scanning the list of pages.
 */
#include "lib/serving/asset_table.hpp"

namespace tarvelo {

std::uint64_t asset_slot_hash(std::string_view path) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

const EmbeddedAsset* AssetTable::find(std::string_view path) const {
    if (slots.empty() || path.empty()) return nullptr;
    // With 8 slots the mask is 7, so probing wraps from slot 7 to slot 0.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = asset_slot_hash(path) & mask, probes = 0; probes < slots.size();
         i = (i + 1) & mask, ++probes) {
        const EmbeddedAsset& slot = slots[i];
        // A free slot ends the probe chain, so the path is not in the table; the probe count ends
        // the search when no slot is free.
        if (slot.path.empty()) return nullptr;
        if (slot.path == path) return &slot;
    }
    return nullptr;
}

std::span<const std::string_view> AssetTable::page_hashes(std::string_view page) const {
    for (const PageHashes& entry : pages) {
        if (entry.page == page) return entry.hashes;
    }
    return {};
}

}  // namespace tarvelo
