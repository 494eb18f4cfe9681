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

// On a machine where GLib can find no session bus, WebKit asks for one again each time a page's
// player starts (to offer it to the desktop's media controls), and every asking forks the whole web
// process to try dbus-launch: a console of 600 MB forked more than once a second through a show,
// its thread busy copying page tables. There the environment names an address that fails at once,
// for this process and the web processes it starts; a bus that can be found is left alone.
void spare_missing_session_bus_lookups();

// WebDriver may drive the app only when a test asks for it through the environment.
bool automation_requested();

}  // namespace tarvelo::platform::gtk
