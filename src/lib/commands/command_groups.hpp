#pragma once

#include <span>

#include "lib/dispatch/dispatcher.hpp"

namespace tarvelo {

// The command table in five groups, each kept beside the bodies it routes to.
std::span<const Command> host_commands();     // src/lib/commands/host_commands.cpp
std::span<const Command> game_commands();     // src/lib/commands/game_commands.cpp
std::span<const Command> browser_commands();  // src/lib/commands/browser_commands.cpp
std::span<const Command> token_commands();    // src/lib/commands/token_commands.cpp
// The pages' built-in facilities: open dialog, reading data files, restart, updates.
std::span<const Command> facility_commands();  // src/lib/commands/facility_commands.cpp

}  // namespace tarvelo
