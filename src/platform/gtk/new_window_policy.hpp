#pragma once

#include <webkit2/webkit2.h>

namespace tarvelo::platform::gtk {

// The app pages' new-window requests ("На сайте" links, target="_blank", window.open): web
// addresses open in the desktop's default browser, and the page never gets a window of its own.
void hand_new_windows_to_desktop(WebKitWebView* view);

}  // namespace tarvelo::platform::gtk
