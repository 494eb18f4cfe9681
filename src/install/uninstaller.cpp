/*
 * Removes an installed game's folder after checking its id, holding the games folder lock from the
 * existence test to the end of the removal.
 */
#include "install/uninstaller.hpp"

#include <mutex>

#include "base/system_io.hpp"
#include "install/games_folder_lock.hpp"
#include "install/package_checks.hpp"

namespace tarvelo::install {

Expected<void, std::string> uninstall_package(const std::filesystem::path& games, std::string_view id) {
    if (!is_valid_game_id(id)) return unexpected("Некорректный gameId «" + std::string(id) + "»");
    // The id rule admits no separator and no "..", so the target lies directly inside `games`.
    const std::filesystem::path target = games / id;
    const std::unique_lock changing(games_folder_lock());
    std::error_code error;
    // A status that cannot be read also ends here, reported as not installed.
    if (!std::filesystem::exists(std::filesystem::status(target, error))) {
        return unexpected("Игра «" + std::string(id) + "» не установлена");
    }
    std::filesystem::remove_all(target, error);
    // remove_all resets `error` on success, so nothing from the status call lingers.
    if (error) return unexpected("Не удалось удалить игру: " + system_error_text(error));
    return {};
}

}  // namespace tarvelo::install
