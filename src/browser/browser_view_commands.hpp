#pragma once

#include <string_view>

#include "base/command_error.hpp"
#include "platform/browser_views.hpp"

namespace tarvelo::browser {

// The synchronous browser commands, run after the browser guard. Each checks `parent`, then its own
// arguments, and only then looks for its view; a view that does not exist is no error.

CommandOutcome browser_url_cmd(platform::BrowserViews& views, std::string_view parent);
CommandOutcome browser_navigate_cmd(platform::BrowserViews& views, std::string_view parent, std::string_view url);
CommandOutcome browser_action_cmd(platform::BrowserViews& views, std::string_view parent, std::string_view action);
CommandOutcome browser_bounds_cmd(platform::BrowserViews& views, std::string_view parent, double x, double y,
                                  double width, double height);
CommandOutcome browser_visible_cmd(platform::BrowserViews& views, std::string_view parent, bool visible);
CommandOutcome browser_close_cmd(platform::BrowserViews& views, std::string_view parent);
CommandOutcome browser_audio_cmd(platform::BrowserViews& views, std::string_view parent, double volume, bool muted);
CommandOutcome browser_scroll_set_cmd(platform::BrowserViews& views, std::string_view parent, double rx, double ry);

}  // namespace tarvelo::browser
