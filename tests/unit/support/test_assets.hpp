/*
 * Builds a small hash table of Brotli-compressed files in memory, for code that serves from an
 * AssetTable. The constructor stores each path with its compressed content, places the pairs by
 * open addressing, and then fills the public table from the private vectors. The strings stay
 * owned by the object, so keep it alive while the table is in use.
 */
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "lib/serving/asset_table.hpp"

namespace tarvelo::testing {

inline std::string compress(std::string_view plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
    // Holds the room available before the call and the compressed length after it.
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_GENERIC, plain.size(),
                                      reinterpret_cast<const uint8_t*>(plain.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A small embedded table laid out as the build lays out the real one.
class TestAssets {
public:
    TestAssets(std::initializer_list<std::pair<std::string, std::string>> files) {
        // The slot count is a power of two, at least twice the files: 3 files need 6, so 8. The
        // mask below depends on this, and the free slots make sure that probing ends.
        std::size_t size = 1;
        while (size < files.size() * 2) size *= 2;
        slots_.resize(size);
        for (const auto& [path, plain] : files) {
            const std::string& key = keep(path);
            const std::string& packed = keep(compress(plain));
            // A taken slot sends the search on by one, wrapping at the end: with 8 slots, 7 leads
            // to 0. An empty path marks a free slot, so no file may have one.
            std::size_t i = asset_slot_hash(key) & (size - 1);
            while (!slots_[i].path.empty()) i = (i + 1) & (size - 1);
            slots_[i] = {key, packed};
        }
        table.slots = slots_;
        table.script_hashes = script_hashes_;
        table.pages = pages_;
    }
    AssetTable table;

private:
    const std::string& keep(std::string text) { return strings_.emplace_back(std::move(text)); }
    // A list does not move its strings as it grows, so references from keep stay valid; a vector
    // could move them.
    std::list<std::string> strings_;
    std::vector<EmbeddedAsset> slots_;
    std::vector<std::string_view> script_hashes_{"'sha256-AAA='", "'sha256-BBB='"};
    std::vector<std::string_view> index_hashes_{"'sha256-PAGE='"};
    std::vector<PageHashes> pages_{{"/index.html", index_hashes_}};
};

}  // namespace tarvelo::testing
