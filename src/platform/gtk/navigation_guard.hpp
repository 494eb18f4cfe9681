#pragma once

#include <webkit2/webkit2.h>

#include "platform/app_navigation.hpp"

namespace tarvelo::platform::gtk {

// Holds an app web view to `policy`: refused navigations leave the page as it is, and no page of
// the view opens a window. `policy` must outlive the view.
void keep_on_app_pages(WebKitWebView* view, const NavigationPolicy& policy);

}  // namespace tarvelo::platform::gtk
