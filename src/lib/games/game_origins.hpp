#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/games/games_dir.hpp"
#include "platform/loopback_server.hpp"

namespace tarvelo {

// Every installed game has a loopback origin of its own for the run, so that no game reads or
// changes another's storage, IndexedDB, caches or workers. A page's policy is fixed when the page
// is served, so every listener starts before any page can name it: one per game installed at
// start, and spares that answer nothing until a game takes one. A game takes its listener when a
// page first asks for its address; a spare taken is replaced for the pages served after that.
class GameOrigins {
public:
    struct Settings {
        std::string key;                        // the key of the games' address tokens
        std::vector<std::string> page_origins;  // who may read the games' files across origins
        std::function<PathResult()> data_dir;
        std::size_t spares = 8;
    };

    explicit GameOrigins(Settings settings);  // throws std::system_error when a listener cannot start
    ~GameOrigins();
    GameOrigins(const GameOrigins&) = delete;
    GameOrigins& operator=(const GameOrigins&) = delete;

    // Every listener running now, taken or spare: what a page served now may frame and fetch.
    std::vector<std::string> origins() const;

    // The address under which `game_id` lies on its own origin ("<base>/<token>/<gameId>"); none
    // for an id that names no installed game.
    std::optional<std::string> game_base(std::string_view game_id);

    // The game was removed: its listener closes, and a later installation gets a fresh origin.
    void release(std::string_view game_id);

private:
    struct Listener;
    std::unique_ptr<Listener> start_listener();
    bool installed(std::string_view game_id) const;

    Settings settings_;
    // One secret for all of them: a path of one game asked on another's origin passes it and is
    // refused as every address of a game that is not there, by the game's token and id.
    std::string secret_;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Listener>, std::less<>> taken_;
    std::vector<std::unique_ptr<Listener>> spares_;  // the oldest first: pages served earlier know it
};

}  // namespace tarvelo
