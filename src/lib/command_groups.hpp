#pragma once

#include <span>

#include "lib/dispatcher.hpp"

namespace tarvelo {

// The command table in four groups, each kept beside the bodies it routes to.
std::span<const Command> host_commands();     // src/lib/host_commands.cpp
std::span<const Command> game_commands();     // src/lib/game_commands.cpp
std::span<const Command> browser_commands();  // src/lib/browser_commands.cpp
std::span<const Command> token_commands();    // src/lib/token_commands.cpp
// The pages' built-in facilities: open dialog, reading data files, restart, updates.
std::span<const Command> facility_commands();  // src/lib/facility_commands.cpp

}  // namespace tarvelo
