#pragma once

#include <webkit2/webkit2.h>

namespace tarvelo::platform::gtk {

// WebKitGTK slows a hidden or covered page's timers to one tick a second and suspends its
// animations. The operator's watchdog, the visualizer feed and the stage's heartbeat must keep
// their pace while a window is minimised or behind another, so these features are turned off.
void disable_background_throttling(WebKitSettings* settings);

// WebDriver may drive the app only when a test asks for it through the environment.
bool automation_requested();

}  // namespace tarvelo::platform::gtk
