/*
 * Builds the JSON answers about the host: its versions, its fixed platform, and the machine's
 * graphics and memory.
 */
#include "lib/stage/host_info.hpp"

#include "app_config.hpp"
#include "platform/machine_memory.hpp"
#include "platform/window_labels.hpp"
#include "program_build.hpp"

namespace tarvelo {

Json host_info_cmd() {
    return Json{{"host_version", config::program_build().version}, {"sdk_version", config::kSdkVersion}};
}

// Fixed when the program is built: this host is only ever built for 64-bit x86 Linux.
Json system_info_cmd() { return Json{{"platform", "linux"}, {"arch", "x86_64"}, {"version", "linux"}}; }

namespace {

// Whole MiB, rounded down: 2047 KiB gives 1. An unknown size becomes null, so it cannot be
// confused with a measured 0.
Json mib(std::optional<std::uint64_t> kib) { return kib ? Json(*kib / 1024) : Json(nullptr); }

}  // namespace

Json machine_info_cmd(platform::Desktop& desktop, const std::filesystem::path& proc) {
    const auto gl = desktop.display_gl();
    // When the console's process is not known, no memory is read for it and its field is null,
    // while the other fields are still filled.
    const auto console = desktop.page_process(kOperatorLabel);
    return Json{{"gpu_renderer", gl.renderer},
                {"gpu_vendor", gl.vendor},
                {"memory_mb", mib(platform::machine_memory_kib(proc))},
                {"console_memory_mb", mib(console ? platform::resident_memory_kib(proc, *console) : std::nullopt)}};
}

}  // namespace tarvelo
