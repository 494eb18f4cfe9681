#pragma once

#include <string>
#include <string_view>

namespace tarvelo::platform {

// What OpenGL on the display names itself; both empty when GL cannot be reached.
struct GlStrings {
    std::string renderer;
    std::string vendor;
};

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's
// llvmpipe, softpipe and swrast, and the like). An empty string means GL could not be reached,
// which leaves the processor to draw just the same.
bool is_software_gl_renderer(std::string_view renderer);

}  // namespace tarvelo::platform
