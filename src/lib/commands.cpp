#include "lib/dispatcher.hpp"
#include "lib/host_info.hpp"

namespace tarvelo {

namespace {

const Command kCommands[] = {
    {"host_info", [](CommandCall&) -> CommandOutcome { return host_info_cmd(); }, {}},
    {"system_info", [](CommandCall&) -> CommandOutcome { return system_info_cmd(); }, {}},
};

}  // namespace

std::span<const Command> command_table() { return kCommands; }

}  // namespace tarvelo
