/*
 * Starts two loopback servers, one for local files and one for the games, and hands out their
 * origins and base addresses. The accessors dereference both server pointers, so they may be
 * called only on an object that start_loopback_services has filled.
 */
#include "lib/loopback_services.hpp"

#include "app_config.hpp"
#include "lib/data_dir.hpp"
#include "lib/game_origin.hpp"
#include "lib/local_files.hpp"
#include "lib/random.hpp"

namespace tarvelo {

namespace {

std::unique_ptr<platform::LoopbackServer> start(platform::LoopbackHandler handler, bool allow_own_origin) {
    // Each server draws its own random text, so the two never share one by design.
    return std::make_unique<platform::LoopbackServer>(platform::LoopbackOptions{
        random_hex(16), {std::string(config::kAppPageOrigin)}, std::move(handler), allow_own_origin});
}

}  // namespace

config::LoopbackOrigins LoopbackServices::origins() const { return {files->origin(), games->origin()}; }

std::vector<std::pair<std::string, std::string>> LoopbackServices::bridge_constants() const {
    return {{"builtinMediaBase", files->base() + std::string(kBuiltinRoute)}, {"gameBase", games->base()},
            {"gameKey", game_key}};
}

std::string LoopbackServices::file_url_base() const { return files->base() + std::string(kFileRoute); }

LoopbackServices start_loopback_services(const AssetTable& assets) {
    LoopbackServices services;
    services.files = start(local_file_handler(app_data_dir, assets), false);
    // Has to be set before the games server starts, because its handler captures a copy of the
    // key. The pages receive the same value as "gameKey".
    services.game_key = random_hex(32);
    // The games' own origin too: a game's frame reads its own files.
    services.games = start(
        [key = services.game_key](const platform::HttpRequest& request) {
            // The data folder is resolved anew for each request.
            return serve_game_origin(request, key, app_data_dir());
        },
        true);
    return services;
}

}  // namespace tarvelo
