#include "lib/command_groups.hpp"

namespace tarvelo {

std::span<const Command> browser_commands() { return {}; }

}  // namespace tarvelo
