#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/browser_views.hpp"
#include "platform/desktop.hpp"

namespace tarvelo::browser {

// What the operator reads when a page did not load: the reason and the address, in Russian.
std::string load_failure_message(std::string_view address, platform::LoadFailure failure);

// The document the operator's browser view shows in place of the engine's own error page, or of
// a page that stopped, under `title`.
std::string load_failure_page(std::string_view message, std::string_view title = "Страница не открылась");

// What the stage's browser view shows instead: a dark, empty page, no error for the audience.
std::string_view audience_failure_page();

// The application event that tells the pages of a page that did not load in a browser view:
// {"parent": "operator" or "stage", "address", "message"}.
inline constexpr std::string_view kLoadFailedEvent = "browser-load-failed";

// What a browser view in the window `parent` does when a page does not load: it tells the pages,
// and shows the message in place of the page in the operator window, a quiet page on the stage.
std::function<std::string(std::string_view, platform::LoadFailure)> load_failure_reporter(platform::Desktop& desktop,
                                                                                          std::string_view parent);

}  // namespace tarvelo::browser
