#include "lib/command_groups.hpp"

namespace tarvelo {

std::span<const Command> game_commands() { return {}; }

}  // namespace tarvelo
