#pragma once

#include <string>
#include <string_view>

#include "lib/games/games_dir.hpp"
#include "platform/http.hpp"

namespace tarvelo {

// Every game on its loopback origin lies under an address of its own: "/<token>/<gameId>/", the
// token a keyed hash of the id under a key that only the host holds. A game learns its own address
// from its frame, and with it nothing that opens another game's files.
std::string game_token(std::string_view key, std::string_view game_id);

// Answers the loopback origin of the game `own_game`, where its stage and editor frames load from:
// "/<token>/<gameId>/<path>" of the newest installed version. A path of any other game gets the
// same answer as every refused address. Called on the server's threads.
platform::HttpResponse serve_game_origin(const platform::HttpRequest& request, std::string_view key,
                                         std::string_view own_game, const PathResult& data_dir);

}  // namespace tarvelo
