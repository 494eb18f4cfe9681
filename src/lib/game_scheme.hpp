#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/games_dir.hpp"
#include "platform/http.hpp"

namespace tarvelo {

// Answers one request for an installed game's file: the path is "/<gameId>/<relative path>",
// served from the game's version in use. Wherever the request came from (the app's scheme or the
// loopback game origin), the answer is the same; the method, query and headers are not looked at.
platform::HttpResponse serve_game_file(const platform::HttpRequest& request, const PathResult& data_dir);

// The canonical path of a regular file inside the game's version folder in use, or none.
std::optional<std::filesystem::path> resolve_game_file(const std::filesystem::path& games, std::string_view game_id,
                                                       std::string_view relative);

}  // namespace tarvelo
