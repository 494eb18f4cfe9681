#pragma once

#include <string_view>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// Removes an installed game with all its versions.
CommandOutcome uninstall_game_cmd(const platform::Desktop& desktop, std::string_view game_id);

}  // namespace tarvelo
