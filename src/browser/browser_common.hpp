#pragma once

#include <string>
#include <string_view>

#include "lib/command_error.hpp"
#include "lib/expected.hpp"

namespace tarvelo::browser {

inline constexpr std::string_view kOperatorBrowser = "browser-operator";
inline constexpr std::string_view kStageBrowser = "browser-stage";

// "operator" and "stage" name the two browser views; any other text fails.
Expected<std::string, CommandError> browser_label_for_parent(std::string_view parent);

// Ratios and volumes: below 0 becomes 0, above 1 becomes 1.
inline double clamp_unit(double value) { return value < 0 ? 0 : value > 1 ? 1 : value; }

}  // namespace tarvelo::browser
