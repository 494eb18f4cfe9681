/*
 * Starts the file server and the game origins, gives each a random secret of its own, and builds
 * the addresses handed to pages from them. The returned struct owns both, while
 * running_game_origins offers a borrowed pointer to the second.
 */
#include "lib/serving/loopback_services.hpp"

#include <atomic>

#include "app_config.hpp"
#include "base/random.hpp"
#include "lib/serving/local_files.hpp"
#include "lib/storage/data_dir.hpp"

namespace tarvelo {

namespace {

// Not an owner: the pointer may be used only while the struct returned by start_loopback_services
// lives.
std::atomic<GameOrigins*> running_games = nullptr;

}  // namespace

config::LoopbackOrigins LoopbackServices::origins() const { return {files->origin(), games->origins()}; }

std::vector<std::pair<std::string, std::string>> LoopbackServices::bridge_constants() const {
    return {{"builtinMediaBase", files->base() + std::string(kBuiltinRoute)}};
}

std::string LoopbackServices::file_url_base() const { return files->base() + std::string(kFileRoute); }

LoopbackServices start_loopback_services(const AssetTable& assets) {
    LoopbackServices services;
    services.files = std::make_unique<platform::LoopbackServer>(platform::LoopbackOptions{
        random_hex(16), {std::string(config::kAppPageOrigin)}, local_file_handler(app_data_dir, assets), false});
    services.games = std::make_unique<GameOrigins>(
        GameOrigins::Settings{random_hex(32), {std::string(config::kAppPageOrigin)}, app_data_dir});
    // Returning the struct moves the unique_ptr but not the object it points to, so this address
    // stays valid.
    running_games = services.games.get();
    return services;
}

GameOrigins* running_game_origins() { return running_games; }

}  // namespace tarvelo
