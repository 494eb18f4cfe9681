#include "platform/gl_renderer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tarvelo::platform {

bool is_software_gl_renderer(std::string_view renderer) {
    static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                                   "software rasterizer"};
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find_first_not_of(" \t") == std::string::npos) return true;
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}  // namespace tarvelo::platform
