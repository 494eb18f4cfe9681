#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

// WebKitGTK slows a hidden or covered page's timers to one tick a second and suspends its
// animations. The operator's watchdog, the visualizer feed and the stage's heartbeat must keep
// their pace while a window is minimised or behind another, so these features are turned off.
void disable_background_throttling(WebKitSettings* settings);

// WebKit gives back a page's caches and the freed heap glibc keeps for reuse only once its process
// passes a third of a memory limit that defaults to the machine's memory, up to 3 GB: a console
// that previews a player on every step creeps up through a show of hours, its heap spread over
// the arenas of many short-lived media threads. The pages of this context get a limit of 1 GB:
// past a third of it they give those back on WebKit's periodic check, past half more eagerly.
// A page is never ended for its memory.
GObjectPtr<WebKitWebContext> web_context_for(WebKitWebsiteDataManager* data);

// WebDriver may drive the app only when a test asks for it through the environment.
bool automation_requested();

}  // namespace tarvelo::platform::gtk
