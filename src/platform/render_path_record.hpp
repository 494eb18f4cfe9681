#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::platform {

// How the web views draw: composited through GL (WebKit's own choice), composited with 2D canvases
// drawn on the processor, or on the processor alone.
enum class RenderPath { composited, processor_canvas, processor };

// What the render path probe measured on one display: its GL renderer and the frame rates of a
// full-size canvas redrawn every frame on each path.
struct RenderPathRecord {
    std::string renderer;
    double composited_fps = 0;
    double processor_canvas_fps = 0;
    double processor_fps = 0;
};

// The path to take: compositing with canvases on the processor where it drew at least 5 % more frames
// than WebKit's own choice, else WebKit's own. The processor alone is measured but never taken,
// however fast: without compositing WebKitGTK hands each video frame to the page's own thread and
// waits for it to draw, and a page changing a video's state meanwhile waits for that frame: a
// console painted that way froze for good two minutes into a mixed show.
RenderPath faster_path(const RenderPathRecord& record);

// The record as the cache file keeps it, and read back; a file that is not such a record (cut,
// foreign, larger than any record) gives nothing, so the probe simply runs again.
std::string format_render_path_record(const RenderPathRecord& record);
std::optional<RenderPathRecord> read_render_path_record(std::string_view text);

// A record stands for the display only while the display's GL renderer is the same one.
std::optional<RenderPath> recorded_path(std::string_view record_text, std::string_view renderer);

}  // namespace tarvelo::platform
