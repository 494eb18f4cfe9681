/*
 * Maps the names of the game commands to the functions that carry them out. Each entry's lambda
 * reads the window and its named arguments from the CommandCall, adds the desktop or the package
 * signing key where the command needs it, and returns that function's outcome. The entries hold no
 * game logic of their own; game_commands() hands out the whole table as one span.
 */
#include "lib/command_groups.hpp"
#include "lib/install_commands.hpp"
#include "lib/installed_games.hpp"
#include "lib/package_file_check.hpp"
#include "lib/uninstall_game.hpp"
#include "package_key.hpp"

namespace tarvelo {

namespace {

// Every game command runs on the serialised worker: installing and hashing take long, and keeping
// listing and removal on the same queue makes all of them take effect in the order they came.
const Command kGameCommands[] = {
    {"install_game",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& window = call.window();
         const std::string pkg_path = call.args().string("pkgPath");
         return install_game_cmd(window, call.desktop(), pkg_path, config::package_signing_key());
     },
     {}, true},
    {"install_downloaded_package",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& window = call.window();
         // Not const, unlike the other arguments: std::move on a const string cannot move, and the
         // whole base64 package would be copied instead.
         std::string data_b64 = call.args().string("dataB64");
         return install_downloaded_package_cmd(window, call.desktop(), std::move(data_b64),
                                               config::package_signing_key());
     },
     {}, true},
    {"list_installed_games",
     [](CommandCall& call) -> CommandOutcome { return list_installed_games_cmd(call.window(), call.desktop()); }, {},
     true},
    {"uninstall_game",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& window = call.window();
         const std::string game_id = call.args().string("gameId");
         return uninstall_game_cmd(window, call.desktop(), game_id);
     },
     {}, true},
    {"verify_package_sha256",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& window = call.window();
         const std::string path = call.args().string("path");
         const std::string expected_hex = call.args().string("expectedHex");
         return verify_package_sha256_cmd(window, path, expected_hex);
     },
     {}, true},
};

}  // namespace

// The span only points at the table, which has static storage, so it stays valid for callers that
// keep it.
std::span<const Command> game_commands() { return kGameCommands; }

}  // namespace tarvelo
