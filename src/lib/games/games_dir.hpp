#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo {

using PathResult = Expected<std::filesystem::path, std::string>;

// `games` under the data folder, created with its parents when missing. A failure to resolve the
// data folder passes on unchanged, a failure to create the folder as the system's description.
PathResult games_dir(const PathResult& data_dir);

struct VersionDir {
    std::string name;
    std::filesystem::path path;
};

// True when `a` is a greater version than `b`: both are three dot-separated digit strings, which
// compare part by part by their numbers (leading zeros set aside, then length, then digits);
// equal numbers fall back to the names' byte order.
bool version_is_greater(std::string_view a, std::string_view b);

// The version in use of a game folder: among its directories (links followed) whose names are
// valid versions, the greatest. Left-over staging and backup folders are never chosen. None when
// there is no such folder; the error is the listing's.
Expected<std::optional<VersionDir>, std::string> newest_version_dir(const std::filesystem::path& game);

}  // namespace tarvelo
