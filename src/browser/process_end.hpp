#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/browser_views.hpp"
#include "platform/desktop.hpp"

namespace tarvelo::browser {

// The application event that tells the pages of a browser view whose web process ended:
// {"parent": "operator" or "stage", "reason": "crashed" or "memory", "reloading", "message"}.
inline constexpr std::string_view kProcessEndedEvent = "browser-process-ended";

// What the operator reads when the page of a browser view in the window `parent` lost its process.
std::string process_end_message(std::string_view parent, platform::PageEnd end, bool reloading);

// What a browser view in the window `parent` does when its web process ends: it tells the pages,
// and answers the document shown in place of a page that keeps dying: the message in the operator
// window, a quiet page on the stage.
std::function<std::string(platform::PageEnd, bool)> process_end_reporter(platform::Desktop& desktop,
                                                                         std::string_view parent);

}  // namespace tarvelo::browser
