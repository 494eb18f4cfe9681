#pragma once

#include <string>
#include <string_view>

namespace tarvelo::platform {

// What OpenGL on the display names itself; both empty when GL cannot be reached.
struct GlStrings {
    std::string renderer;
    std::string vendor;
};

// Whether the renderer is one of Mesa's that run GL on the processor (llvmpipe, softpipe, the old
// software rasterizer), also under a layer such as zink.
bool gl_runs_on_processor(std::string_view renderer);

}  // namespace tarvelo::platform
