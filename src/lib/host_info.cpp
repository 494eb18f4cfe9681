#include "lib/host_info.hpp"

#include "app_config.hpp"
#include "program_build.hpp"

namespace tarvelo {

Json host_info_cmd() {
    return Json{{"host_version", config::program_build().version}, {"sdk_version", config::kSdkVersion}};
}

// Fixed when the program is built: this host is only ever built for 64-bit x86 Linux.
Json system_info_cmd() {
    return Json{{"platform", "linux"}, {"arch", "x86_64"}, {"version", "linux"}};
}

}  // namespace tarvelo
