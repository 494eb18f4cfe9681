#pragma once

#include <span>

#include "lib/dispatcher.hpp"

namespace tarvelo {

// The command table in four groups, each kept beside the bodies it routes to.
std::span<const Command> host_commands();     // src/lib/host_commands.cpp
std::span<const Command> game_commands();     // src/lib/game_commands.cpp
std::span<const Command> browser_commands();  // src/browser/browser_commands.cpp
std::span<const Command> token_commands();    // src/lib/token_commands.cpp

}  // namespace tarvelo
