#pragma once

#include "platform/http.hpp"

namespace tarvelo {

// Answers the loopback game origin, where the stage's game frames load from: "/<gameId>/<path>"
// of the newest installed version. Called on the server's threads.
platform::HttpResponse serve_game_origin(const platform::HttpRequest& request);

}  // namespace tarvelo
