#pragma once

#include <filesystem>

#include "base/json.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

Json host_info_cmd();
Json system_info_cmd();

// The machine as the stage diagnostics report it: the display's GL, the machine's memory and what
// the console's own web process holds (the web view reports no script heap; the console's process
// stands in, and the stage's, the browser panels' and any other are none of the console's), read
// from `proc`. Sizes in MiB, null when not known.
Json machine_info_cmd(platform::Desktop& desktop, const std::filesystem::path& proc);

}  // namespace tarvelo
