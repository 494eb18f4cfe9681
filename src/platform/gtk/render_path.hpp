#pragma once

#include <webkit2/webkit2.h>

#include "platform/gl_renderer.hpp"

namespace tarvelo::platform::gtk {

// Projector computers often have no working graphics driver, and then Mesa runs GL on the
// processor. WebKit's composited mode still sends every layer and the 2D canvas through that GL,
// which cost the stage's visualizer most of its frames (5 to 18 a second at 1920 × 1080 while a
// splash held 60). On such a GL the pages are drawn on the processor without compositing, which
// holds the visualizer's pace; a real graphics chip keeps WebKit's own choice.
void choose_render_path(WebKitSettings* settings);

// The display's GL renderer and vendor, asked once on the event-loop thread and kept.
const GlStrings& display_gl_strings();

}  // namespace tarvelo::platform::gtk
