/*
 * Builds the list of installed games as JSON. The command walks the game folders under a shared
 * lock, asks newest_version_dir for the version in use, takes a title from that version's manifest
 * and sorts the records by title. A folder whose versions cannot be listed fails the whole
 * command, while an unreadable manifest only costs that game its title.
 */
#include "lib/games/installed_games.hpp"

#include <algorithm>
#include <shared_mutex>

#include "base/strict_json.hpp"
#include "base/unicode_text.hpp"
#include "install/folder_ops.hpp"
#include "install/games_folder_lock.hpp"
#include "install/package_checks.hpp"
#include "lib/games/games_dir.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// The manifest's "name" when it is a JSON string; the game id in every other case.
std::string game_title(const fs::path& version_dir, const std::string& game_id) {
    auto text = install::read_whole_file(version_dir / "manifest.json", install::kFileSizeLimit);
    if (!text || !is_valid_utf8(text->view())) return game_id;
    auto manifest = parse_strict_json(text->view());
    if (!manifest || !manifest->is_object()) return game_id;
    auto name = manifest->find("name");
    if (name == manifest->end() || !name->is_string()) return game_id;
    // An empty string is still a string, so an empty "name" gives an empty title and not the game
    // id.
    return name->get<std::string>();
}

}  // namespace

Json serialize_installed_games(const std::vector<InstalledGame>& games) {
    Json out = Json::array();
    for (const auto& game : games) {
        out.push_back(Json{{"game_id", game.game_id},
                           {"package_version", game.package_version},
                           {"package_path", game.package_path},
                           {"title", game.title}});
    }
    return out;
}

// A strict less-than, as std::stable_sort requires: titles that differ only in case are equal in
// both directions and so keep the order of the listing.
bool compare_game_titles(std::string_view a, std::string_view b) { return to_lower_full(a) < to_lower_full(b); }

CommandOutcome list_installed_games_cmd(const platform::Desktop& desktop) {
    auto games = games_dir(desktop.data_dir());
    if (!games) return command_error(games.error());
    // Held until the function returns, so the listing, the choice of versions and the manifest
    // reads see the folder under one lock. Other shared holders can read at the same time; an
    // exclusive holder has to wait.
    const std::shared_lock reading(install::games_folder_lock());
    auto entries = install::list_folder(*games);
    if (!entries) return command_error("Не удалось прочитать библиотеку игр: " + entries.error());
    std::vector<InstalledGame> found;
    for (const fs::path& entry : *entries) {
        std::error_code ignored;
        if (!fs::is_directory(entry, ignored)) continue;
        const std::string game_id = install::path_text(entry.filename());
        auto newest = newest_version_dir(entry);
        if (!newest) return command_error("Не удалось прочитать версии «" + game_id + "»: " + newest.error());
        // A folder without a valid version directory is no installed game and is left out without
        // an error.
        if (!newest->has_value()) continue;
        const VersionDir& version = **newest;
        found.push_back({game_id, version.name, install::path_text(version.path), game_title(version.path, game_id)});
    }
    std::stable_sort(found.begin(), found.end(), [](const InstalledGame& a, const InstalledGame& b) {
        return compare_game_titles(a.title, b.title);
    });
    return serialize_installed_games(found);
}

}  // namespace tarvelo
