#include "lib/command_groups.hpp"
#include "lib/device_identity.hpp"
#include "lib/export_saving.hpp"
#include "lib/host_info.hpp"
#include "lib/media_import.hpp"
#include "lib/stage_window.hpp"

namespace tarvelo {

namespace {

// Each row takes the injected values first, then the JSON arguments in order, then runs a body
// whose first step is its guard.
const Command kHostCommands[] = {
    {"host_info", [](CommandCall&) -> CommandOutcome { return host_info_cmd(); }, {}},
    {"system_info", [](CommandCall&) -> CommandOutcome { return system_info_cmd(); }, {}},
    {"import_media",
     [](CommandCall& call) {
         const std::string window = call.window();
         const std::string source = call.args().string("sourcePath");
         return import_media_cmd(call.desktop(), window, source);
     },
     {}, true},
    {"get_device_uid", [](CommandCall& call) { return get_device_uid_cmd(call.desktop(), call.window()); }, {}, true},
    {"open_stage_window", [](CommandCall& call) { return open_stage_window_cmd(call.desktop()); }, {}},
    {"close_stage_window", [](CommandCall& call) { return close_stage_window_cmd(call.desktop()); }, {}},
    {"is_stage_open", [](CommandCall& call) { return is_stage_open_cmd(call.desktop()); }, {}},
    {"save_export_file", {}, save_export_file},
};

}  // namespace

std::span<const Command> host_commands() { return kHostCommands; }

}  // namespace tarvelo
