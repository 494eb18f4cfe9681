#pragma once

#include <string_view>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo::browser {

// Position (max(x, 0), max(y, 0)), then size (max(width, 1), max(height, 1)), in logical pixels.
CommandCheck apply_browser_bounds(platform::BrowserViews& views, std::string_view label, double x, double y,
                                  double width, double height);

// Shows `url` in the browser view of `parent`, creating the view when it does not exist. The
// operator's view takes the given rectangle; the stage's always covers the stage window.
CommandOutcome browser_open_cmd(platform::Desktop& desktop, std::string_view parent, std::string_view url, double x,
                                double y, double width, double height);

}  // namespace tarvelo::browser
