#pragma once

#include <filesystem>
#include <string_view>

namespace tarvelo {

// The files each server names types for; a type is looked up in the set of the server that
// answers, so that a game's files, the data folder's media and the app's own pages each keep
// the types their pages expect.
// What a file no set knows is served as.
inline constexpr std::string_view kUnknownType = "application/octet-stream";

enum class ContentSet : unsigned { game_files = 1, data_files = 2, app_pages = 4 };

// The content type of a file in `set` by the extension of its final name (ASCII letter case
// aside); "application/octet-stream" for anything the set does not know.
std::string_view content_type_in(ContentSet set, const std::filesystem::path& path);

// The content type of a game file.
inline std::string_view content_type_for(const std::filesystem::path& path) {
    return content_type_in(ContentSet::game_files, path);
}

}  // namespace tarvelo
