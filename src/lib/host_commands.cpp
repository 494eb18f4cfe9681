#include "lib/command_groups.hpp"
#include "lib/host_info.hpp"

namespace tarvelo {

namespace {

const Command kHostCommands[] = {
    {"host_info", [](CommandCall&) -> CommandOutcome { return host_info_cmd(); }, {}},
    {"system_info", [](CommandCall&) -> CommandOutcome { return system_info_cmd(); }, {}},
};

}  // namespace

std::span<const Command> host_commands() { return kHostCommands; }

}  // namespace tarvelo
