#include "lib/commands/command_groups.hpp"
#include "lib/games/install_commands.hpp"
#include "lib/games/installed_games.hpp"
#include "lib/games/package_file_check.hpp"
#include "lib/games/store_install.hpp"
#include "lib/games/uninstall_game.hpp"
#include "lib/serving/loopback_services.hpp"
#include "lib/updates/updater.hpp"
#include "package_key.hpp"
#include "program_build.hpp"

namespace tarvelo {

namespace {

// Downloads from the online service this program speaks to, within the updater's limits.
void store_install(const CallPtr& call, StoreInstallRequest request) {
    install_from_store(call->desktop(), std::move(request), config::program_build().service_origin,
                       app_updater_settings().download_limits, config::package_signing_key(),
                       answering(call, [call](const CommandOutcome& outcome) { call->finish(outcome); }));
}

CommandOutcome game_origin_cmd(const std::string& game_id) {
    GameOrigins* origins = running_game_origins();
    std::optional<std::string> base = origins ? origins->game_base(game_id) : std::nullopt;
    // The id came from a page: it is not echoed back.
    if (!base) return command_error("Игра не установлена");
    return Json(*base);
}

void release_game_origin(const std::string& game_id) {
    if (GameOrigins* origins = running_game_origins()) origins->release(game_id);
}

// Installing, removing and hashing take long and run on the file worker, so that installs and
// removals take effect in the order they came. The list runs on the short worker, beside them: an
// installation is built under a name the list passes over, and the moment a game's folder changes
// for a reader (a version swapped in, a game removed) holds the games folder against the list,
// which so sees each game as it was before or after, never half changed.
const Command kGameCommands[] = {
    {"install_game", Runs::file_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop(), pkg_path = call.args().string("pkgPath")] {
             return install_game_cmd(desktop, pkg_path, config::package_signing_key());
         };
     }},
    {"install_downloaded_package", Runs::file_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop(), data_b64 = call.args().string("dataB64")]() mutable {
             return install_downloaded_package_cmd(desktop, std::move(data_b64), config::package_signing_key());
         };
     }},
    // The download waits on the network, on the event loop; only the installation takes the file
    // worker, in turn with the other installations and removals.
    {"install_from_store",
     Runs::later,
     Guard::operator_window,
     {},
     [](CommandCall& call) -> LaterBody {
         StoreInstallRequest request{call.args().string("gameId"), call.args().string("apiBase"),
                                     call.args().string("token")};
         return [request = std::move(request)](const CallPtr& later) { store_install(later, request); };
     }},
    {"cancel_store_install", Runs::event_loop, Guard::operator_window,
     [](CommandCall&) -> Body { return [] { return CommandOutcome(Json(cancel_store_install())); }; }},
    {"list_installed_games", Runs::short_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] { return list_installed_games_cmd(desktop); };
     }},
    {"uninstall_game", Runs::file_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop(), game_id = call.args().string("gameId")] {
             CommandOutcome outcome = uninstall_game_cmd(desktop, game_id);
             if (outcome.has_value()) release_game_origin(game_id);
             return outcome;
         };
     }},
    // Both windows frame games: the stage plays them, the operator's editor dialog edits them. On
    // the event loop, so that a long installation never holds up the stage's game frame.
    {"game_origin", Runs::event_loop, Guard::none,
     [](CommandCall& call) -> Body {
         return [game_id = call.args().string("gameId")] { return game_origin_cmd(game_id); };
     }},
    {"verify_package_sha256", Runs::file_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         std::string path = call.args().string("path");
         std::string expected_hex = call.args().string("expectedHex");
         return [path = std::move(path), expected_hex = std::move(expected_hex)] {
             return verify_package_sha256_cmd(path, expected_hex);
         };
     }},
};

}  // namespace

std::span<const Command> game_commands() { return kGameCommands; }

}  // namespace tarvelo
