#pragma once

#include <string_view>
#include <vector>

namespace tarvelo::config {

// The default window icon as PNG images of 16, 24, 32, 48, 64 and 256 pixels.
std::vector<std::string_view> window_icon_pngs();

}  // namespace tarvelo::config
