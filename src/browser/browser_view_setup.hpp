#pragma once

#include <string>
#include <string_view>

#include "platform/browser_views.hpp"

namespace tarvelo::browser {

// Browser views go to ordinary web pages only: http, https, about and data.
bool navigation_filter(std::string_view address);

// A page's request for a new window loads an http or https address into the view `label` itself.
void new_window_handler(platform::BrowserViews& views, std::string_view label, std::string_view address);

// What makes a child web view a browser view: the audio initialisation script, the navigation
// filter and the new-window handler bound to the view's own label.
platform::BrowserViewSpec configure_browser_webview(platform::BrowserViewSpec spec, platform::BrowserViews& views);

}  // namespace tarvelo::browser
