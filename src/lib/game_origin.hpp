#pragma once

#include <string>
#include <string_view>

#include "lib/games_dir.hpp"
#include "platform/http.hpp"

namespace tarvelo {

// Every game on the loopback game origin lies under an address of its own: "/<token>/<gameId>/",
// the token a keyed hash of the id under a key that only the app's pages hold. A game learns its
// own address from its frame, and with it nothing that opens another game's files.
std::string game_token(std::string_view key, std::string_view game_id);

// Answers the loopback game origin, where the stage's game frames load from:
// "/<token>/<gameId>/<path>" of the newest installed version. Called on the server's threads.
platform::HttpResponse serve_game_origin(const platform::HttpRequest& request, std::string_view key,
                                         const PathResult& data_dir);

}  // namespace tarvelo
