/*
 * Removes a game through install::uninstall_package and answers JSON null on success, or the error
 * text of whichever step failed.
 */
#include "lib/games/uninstall_game.hpp"

#include "install/uninstaller.hpp"
#include "lib/games/games_dir.hpp"

namespace tarvelo {

CommandOutcome uninstall_game_cmd(const platform::Desktop& desktop, std::string_view game_id) {
    auto games = games_dir(desktop.data_dir());
    if (!games) return command_error(games.error());
    if (auto removed = install::uninstall_package(*games, game_id); !removed) return command_error(removed.error());
    return Json(nullptr);
}

}  // namespace tarvelo
