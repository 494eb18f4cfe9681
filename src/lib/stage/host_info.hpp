#pragma once

#include <filesystem>

#include "base/json.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

Json host_info_cmd();
Json system_info_cmd();

// The machine as the stage diagnostics report it: the display's GL, the machine's memory and what
// the web views' processes hold, read from `proc` for the process `self`. Sizes in MiB, null when
// not known.
Json machine_info_cmd(platform::Desktop& desktop, const std::filesystem::path& proc, long self);

}  // namespace tarvelo
