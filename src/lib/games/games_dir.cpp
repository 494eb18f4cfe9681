/*
 * Locates the `games` folder and picks the version in use inside one game's folder. Version parts
 * are compared as digit text and not converted to integers, so a part of great length cannot
 * overflow. Names that fail the version check are dropped before the disk is asked about them.
 */
#include "lib/games/games_dir.hpp"

#include "base/system_io.hpp"
#include "install/folder_ops.hpp"
#include "install/package_checks.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

PathResult games_dir(const PathResult& data_dir) {
    if (!data_dir) return unexpected(data_dir.error());
    fs::path games = *data_dir / "games";
    std::error_code error;
    fs::create_directories(games, error);
    if (error) return unexpected(system_error_text(error));
    return games;
}

namespace {

// Cuts the text before the next dot off `rest` and returns it without leading zeros. A part made
// of zeros and a part past the end both come back empty, so "0", "00" and a missing part compare
// equal.
std::string_view next_part(std::string_view& rest) {
    const std::size_t dot = rest.find('.');
    std::string_view part = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    const std::size_t digits = part.find_first_not_of('0');
    return digits == std::string_view::npos ? std::string_view() : part.substr(digits);
}

}  // namespace

bool version_is_greater(std::string_view a, std::string_view b) {
    std::string_view rest_a = a;
    std::string_view rest_b = b;
    for (int i = 0; i < 3; ++i) {
        const std::string_view part_a = next_part(rest_a);
        const std::string_view part_b = next_part(rest_b);
        // With leading zeros gone, the longer number is the greater: "1.10.0" beats "1.9.0"
        // because "10" has two digits and "9" has one.
        if (part_a.size() != part_b.size()) return part_a.size() > part_b.size();
        if (part_a != part_b) return part_a > part_b;
    }
    return a > b;
}

Expected<std::optional<VersionDir>, std::string> newest_version_dir(const fs::path& game) {
    auto entries = install::list_folder(game);
    if (!entries) return unexpected(entries.error());
    std::optional<VersionDir> choice;
    for (const fs::path& entry : *entries) {
        const std::string name = install::path_text(entry.filename());
        if (!install::is_valid_version(name)) continue;
        std::error_code ignored;
        // An entry whose type cannot be read counts as no directory and is skipped without an
        // error.
        if (!fs::is_directory(entry, ignored)) continue;
        if (!choice || version_is_greater(name, choice->name)) choice = VersionDir{name, entry};
    }
    return choice;
}

}  // namespace tarvelo
