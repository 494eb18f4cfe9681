#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

// WebKitGTK slows a hidden or covered page's timers to one tick a second and suspends its
// animations. The operator's watchdog, the visualizer feed and the stage's heartbeat must keep
// their pace while a window is minimised or behind another, so these features are turned off.
void disable_background_throttling(WebKitSettings* settings);

// WebKit gives back a page's caches (decoded media and images, compiled scripts, freed heap kept
// for reuse) only once its process passes a third of a memory limit that defaults to the machine's
// memory, up to 3 GB, so over a show of hours the console creeps towards 1 GB before anything is
// released. The pages of this context are held to a limit of 1 GB instead: they give back what they
// can past a third of it and the rest that is not in use past half. A page is never ended for it.
GObjectPtr<WebKitWebContext> web_context_for(WebKitWebsiteDataManager* data);

// WebDriver may drive the app only when a test asks for it through the environment.
bool automation_requested();

}  // namespace tarvelo::platform::gtk
