#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/expected.hpp"
#include "base/unique_fd.hpp"
#include "lib/games/games_dir.hpp"
#include "platform/http.hpp"

namespace tarvelo {

// Answers one request for an installed game's file: the path is "/<gameId>/<relative path>",
// served from the game's version in use. Wherever the request came from (the app's scheme or the
// loopback game origin), the answer is the same; the method, query and headers are not looked at.
// The body is the open file itself, read only as it is sent.
platform::HttpResponse serve_game_file(const platform::HttpRequest& request, const PathResult& data_dir);

// The one answer for every refused address and every game or file that is not there.
platform::HttpResponse game_not_found();

struct GameFile {
    UniqueFd fd;
    std::uint64_t size = 0;
    std::filesystem::path path;  // the file actually opened, links resolved
};

enum class GameFileRefusal {
    NotFound,    // a refused address, or no such game, version or regular file inside the version
    Unreadable,  // there, but it could not be opened
};

// Opens a regular file inside the game's version folder in use. The file is opened first (a link
// as its final name is not followed) and the open file is then checked, so that nothing swapped
// in between can lead the answer outside the folder.
Expected<GameFile, GameFileRefusal> open_game_file(const std::filesystem::path& games, std::string_view game_id,
                                                   std::string_view relative);

}  // namespace tarvelo
