#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/asset_table.hpp"
#include "platform/loopback_server.hpp"
#include "security.hpp"

namespace tarvelo {

// The two loopback origins of a run, each with its own port and secret: local files (the data
// folder and the built-in demo media) and installed games. They live as long as the program.
struct LoopbackServices {
    std::unique_ptr<platform::LoopbackServer> files;
    std::unique_ptr<platform::LoopbackServer> games;
    std::string game_key;  // the key of the games' address tokens, handed only to the app's pages

    config::LoopbackOrigins origins() const;
    // What the pages' bridge hands out: `builtinMediaBase`, `gameBase` and `gameKey`.
    std::vector<std::pair<std::string, std::string>> bridge_constants() const;
    std::string file_url_base() const;
};

LoopbackServices start_loopback_services(const AssetTable& assets);

}  // namespace tarvelo
