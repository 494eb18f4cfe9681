/*
 * Recognises software OpenGL by searching the lowercased renderer name for known driver names.
 */
#include "platform/gl_renderer.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvelo::platform {

bool gl_runs_on_processor(std::string_view renderer) {
    // Entries must stay lowercase, since they are compared with lowercased text.
    static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "software rasterizer",
                                                                  "swrast"};
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A substring search also finds a name inside a longer string; an empty renderer gives false.
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace tarvelo::platform
