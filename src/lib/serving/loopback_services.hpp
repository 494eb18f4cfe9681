#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/games/game_origins.hpp"
#include "lib/serving/asset_table.hpp"
#include "platform/loopback_server.hpp"
#include "security.hpp"

namespace tarvelo {

// The loopback origins of a run, each with its own port and secret: local files (the data folder
// and the built-in demo media) and one per installed game. They live as long as the program.
struct LoopbackServices {
    std::unique_ptr<platform::LoopbackServer> files;
    std::unique_ptr<GameOrigins> games;

    // As they are now: a page served later may name more game origins than one served earlier.
    config::LoopbackOrigins origins() const;
    // What the pages' bridge hands out: `builtinMediaBase`.
    std::vector<std::pair<std::string, std::string>> bridge_constants() const;
    std::string file_url_base() const;
};

LoopbackServices start_loopback_services(const AssetTable& assets);

// The game origins of the running program, for the commands that ask for or release one; none
// before the program has started them (and in tests that run no program).
GameOrigins* running_game_origins();

}  // namespace tarvelo
