#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gl_renderer.hpp"
#include "platform/render_path_record.hpp"

namespace tarvelo::platform::gtk {

// Which way the app's web views draw, decided by measuring each way on this machine rather than by
// the GL renderer's name: on one machine with GL on the processor (Mesa's llvmpipe) compositing drew
// a full-size canvas at 50 frames a second against 17 without it, on another compositing with the
// canvases drawn on the processor beat both, while elsewhere the processor path wins. The first
// start on a display (and the first after its GL renderer changes) runs a short probe in a
// stage-sized window on each path and keeps the result in the cache folder; until then, and when
// nothing could be measured, WebKit's own choice stands. Views already open when the probe ends
// take its result too, so that the first start's console does not draw its canvases on a path
// measured as far slower for the rest of that show.
class RenderPathChooser {
public:
    explicit RenderPathChooser(std::filesystem::path record_file);
    ~RenderPathChooser();
    RenderPathChooser(const RenderPathChooser&) = delete;
    RenderPathChooser& operator=(const RenderPathChooser&) = delete;

    // Gives a web view's settings the chosen path: a new one's, or an open one's once the probe has chosen.
    void apply(WebKitSettings* settings) const;

    // Starts the probe when this display has no record yet; web views made after it ends take its
    // result, and `chosen` is called once it has one, for the views already open.
    void probe_if_unmeasured(WebKitWebContext* context, std::function<void()> chosen);

private:
    struct Probe;
    void measure(RenderPath path);
    void measured(double fps);

    std::filesystem::path record_file_;
    std::string renderer_;
    std::optional<RenderPath> path_;
    std::unique_ptr<Probe> probe_;
    std::function<void()> chosen_;
};

// The display's GL renderer and vendor, asked once on the event-loop thread and kept.
const GlStrings& display_gl_strings();

}  // namespace tarvelo::platform::gtk
