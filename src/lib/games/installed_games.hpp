#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

struct InstalledGame {
    std::string game_id;
    std::string package_version;
    std::string package_path;
    std::string title;
};

Json serialize_installed_games(const std::vector<InstalledGame>& games);

// True when title `a` sorts before `b`: their full lower-case forms compared as UTF-8 bytes.
bool compare_game_titles(std::string_view a, std::string_view b);

// One record per game folder that has a version in use, sorted stably by title.
CommandOutcome list_installed_games_cmd(const platform::Desktop& desktop);

}  // namespace tarvelo
