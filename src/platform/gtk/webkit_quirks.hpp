#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

// WebKitGTK slows a hidden or covered page's timers to one tick a second and suspends its
// animations. The operator's watchdog, the visualizer feed and the stage's heartbeat must keep
// their pace while a window is minimised or behind another, so these features are turned off.
void disable_background_throttling(WebKitSettings* settings);

// WebKit draws 2D canvases through GL unless told otherwise. Where GL itself runs on the processor,
// that made every visualizer preset on the stage draw at half the frame rate or less of the same
// canvases drawn by the processor directly (bars 26 against 61 frames a second, the tunnel 18
// against 61), GL's threads taking most of the machine. Whether to is left to the render path probe.
void draw_canvases_on_processor(WebKitSettings* settings);

// WebKit composites the whole window again for every change it shows, however small, although it
// tracks which parts changed. Where GL itself runs on the processor, that full redraw is paid for
// every pixel: the console's slow pulse while a still block was live cost more than twice what the
// same console cost not live (2.35x), keys typed in the builder some 3.7 processors and 75 ms a
// frame. Told to composite only what changed, the same: 1.48x, 2.3 processors and 14 ms.
void composite_damage_only_where_gl_is(WebKitSettings* settings, std::string_view renderer);

// WebKit gives back a page's caches and the freed heap glibc keeps for reuse only once its process
// passes a third of a memory limit that defaults to the machine's memory, up to 3 GB: a console
// that previews a player on every step creeps up through a show of hours, its heap spread over
// the arenas of many short-lived media threads. The pages of this context get a limit of 1 GB:
// past a third of it they give those back on WebKit's periodic check, past half more eagerly.
// A page is never ended for its memory.
GObjectPtr<WebKitWebContext> web_context_for(WebKitWebsiteDataManager* data);

// glibc gives a thread that meets a busy heap a heap of its own, up to eight for each processor, and
// a heap gives back to the system only what lies free at its very end. The console's preview starts
// a media pipeline with threads of its own on every step: through a mixed show its page spread the
// heap over 58 of them, and what they held grew from 101 to 150 MiB in twelve minutes of steps and
// kept growing. With four heaps to share, the same show held 57 MiB after its first minute and 63
// nine minutes on. The web processes this process starts share four; a number set in the
// environment already stands.
void share_few_heaps_in_web_processes();

// On a machine where GLib can find no session bus, WebKit asks for one again each time a page's
// player starts (to offer it to the desktop's media controls), and every asking forks the whole web
// process to try dbus-launch: a console of 600 MB forked more than once a second through a show,
// its thread busy copying page tables. There the environment names an address that fails at once,
// for this process and the web processes it starts; a bus that can be found is left alone.
void spare_missing_session_bus_lookups();

// Where GL itself runs on the processor, Skia's GPU painting draws on the processor as well, by way
// of GL, and on WebKitGTK 2.50 it ends a web process now and then on a failed check of its own: three
// stage pages in about 2,800 steps of long mixed shows on one such machine, none in 2,000 steps with
// Skia painting on the processor directly, which drew the visualizer as fast. There Skia is told to
// paint on the processor, for the web processes this process starts; a choice made in the
// environment already stands.
void paint_on_processor_where_gl_is(std::string_view renderer);

// WebDriver may drive the app only when a test asks for it through the environment.
bool automation_requested();

}  // namespace tarvelo::platform::gtk
