#pragma once

#include <string>

namespace tarvelo::platform {

// What OpenGL on the display names itself; both empty when GL cannot be reached.
struct GlStrings {
    std::string renderer;
    std::string vendor;
};

}  // namespace tarvelo::platform
