#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::install {

struct TvpkSignature {
    std::optional<std::string> algorithm;
    std::optional<std::string> value;
};

// The package header "TVPK.json": what the package holds and its signature. Nothing is
// defaulted here; the checks that use a field decide what its absence means.
struct TvpkManifest {
    std::string sha256;
    std::optional<std::string> game_id;
    std::optional<std::string> version;
    std::optional<std::uint64_t> package_size;
    std::optional<TvpkSignature> signature;
};

// Strict JSON in object or positional array form. The error is the fault's text followed by
// " at line {} column {}".
Expected<TvpkManifest, std::string> read_tvpk_manifest(std::string_view bytes);

}  // namespace tarvelo::install
