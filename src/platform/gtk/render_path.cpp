#include "platform/gtk/render_path.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/webkit_quirks.hpp"
#include "platform/whole_file.hpp"

namespace tarvelo::platform::gtk {

namespace {

constexpr std::size_t kMaxRecordBytes = 4096;
// A probe that draws no frame at all (no display, a hung web process) ends after this long.
constexpr guint kProbeLimitSeconds = 15;

// A 1920 × 1080 canvas redrawn on every animation frame as the stage's visualizer draws one: its
// background copied from a finished picture, 64 gradient bars, and rings gathered on an offscreen
// canvas of their own and laid over it all. After a warm-up it counts frames for 0.8 s and puts the
// rate into its title. Bars alone could not tell the two compositing paths apart: where GL runs on
// the processor, it drew them about as fast either way, and the visualizer's copies and layers at
// half the rate through GL.
constexpr const char* kProbePage = R"(<!doctype html>
<body style="margin:0;background:#000;overflow:hidden">
<canvas width="1920" height="1080" style="width:100vw;height:100vh;display:block"></canvas>
<script>
const context = document.querySelector('canvas').getContext('2d');
const background = new OffscreenCanvas(1920, 1080);
const backgroundContext = background.getContext('2d');
const glow = backgroundContext.createRadialGradient(960, 540, 0, 960, 540, 1190);
glow.addColorStop(0, '#2e1065');
glow.addColorStop(1, '#05070b');
backgroundContext.fillStyle = glow;
backgroundContext.fillRect(0, 0, 1920, 1080);
const rings = new OffscreenCanvas(1920, 1080);
const ringsContext = rings.getContext('2d');
const WARM_MS = 300, SPAN_MS = 800;
let first = 0, frames = 0;
function draw(t) {
  context.drawImage(background, 0, 0);
  const gradient = context.createLinearGradient(0, 200, 0, 900);
  gradient.addColorStop(0, '#7c3aed');
  gradient.addColorStop(1, '#db2777');
  context.fillStyle = gradient;
  for (let i = 0; i < 64; i++) {
    const h = 40 + 600 * (0.5 + 0.5 * Math.sin(t / 300 + i / 5));
    context.fillRect(i * 30, 900 - h, 24, h);
  }
  ringsContext.clearRect(0, 0, 1920, 1080);
  ringsContext.lineWidth = 6;
  for (let i = 0; i < 24; i++) {
    ringsContext.globalAlpha = 0.2 + 0.03 * i;
    ringsContext.strokeStyle = i % 2 ? '#22d3ee' : '#f472b6';
    ringsContext.beginPath();
    ringsContext.arc(960, 540, 30 + ((i * 45 + t / 8) % 1080), 0, 2 * Math.PI);
    ringsContext.stroke();
  }
  context.globalCompositeOperation = 'lighter';
  context.drawImage(rings, 0, 0);
  context.globalCompositeOperation = 'source-over';
}
function frame(t) {
  if (!first) first = t;
  draw(t);
  const elapsed = t - first - WARM_MS;
  if (elapsed >= 0) frames++;
  if (elapsed >= SPAN_MS) document.title = 'fps:' + (frames * 1000 / elapsed).toFixed(1);
  else requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>)";

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

// What GL on this display reports; empty when GL cannot be reached at all.
GlStrings read_display_gl() {
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return {};
    GError* error = nullptr;
    GObjectPtr<GdkGLContext> context(gdk_window_create_gl_context(root, &error));
    if (context && gdk_gl_context_realize(context.get(), &error)) {
        gdk_gl_context_make_current(context.get());
        GlStrings strings{gl_text(GL_RENDERER), gl_text(GL_VENDOR)};
        gdk_gl_context_clear_current();
        return strings;
    }
    g_clear_error(&error);
    return {};
}

std::string read_record(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxRecordBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<double> rate_in_title(const char* title) {
    constexpr std::string_view prefix = "fps:";
    const std::string_view text = title ? title : "";
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    double fps = 0;
    const auto [end, error] = std::from_chars(text.data() + prefix.size(), text.data() + text.size(), fps);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return fps;
}

void set_path(WebKitSettings* settings, RenderPath path) {
    switch (path) {
        case RenderPath::composited: return;
        case RenderPath::processor_canvas: draw_canvases_on_processor(settings); return;
        case RenderPath::processor:
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            return;
    }
}

}  // namespace

const GlStrings& display_gl_strings() {
    // The display does not change while the program runs: asked once.
    static const GlStrings strings = read_display_gl();
    return strings;
}

struct RenderPathChooser::Probe {
    WebKitWebContext* context = nullptr;
    RenderPathRecord record;
    RenderPath running = RenderPath::composited;
    GtkWidget* window = nullptr;
    gulong title_handler = 0;
    guint limit = 0;

    void close() {
        if (limit) g_source_remove(limit);
        limit = 0;
        if (window) gtk_widget_destroy(window);
        window = nullptr;
    }
    ~Probe() { close(); }
};

RenderPathChooser::RenderPathChooser(std::filesystem::path record_file)
    : record_file_(std::move(record_file)), renderer_(display_gl_strings().renderer) {
    path_ = recorded_path(read_record(record_file_), renderer_);
}

RenderPathChooser::~RenderPathChooser() = default;

void RenderPathChooser::apply(WebKitSettings* settings) const {
    if (path_) set_path(settings, *path_);
}

void RenderPathChooser::probe_if_unmeasured(WebKitWebContext* context, std::function<void()> chosen) {
    if (path_ || probe_) return;
    chosen_ = std::move(chosen);
    probe_ = std::make_unique<Probe>();
    probe_->context = context;
    probe_->record.renderer = renderer_;
    measure(RenderPath::composited);
}

void RenderPathChooser::measure(RenderPath path) {
    Probe& probe = *probe_;
    probe.running = path;
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    set_path(settings.get(), path);
    // A window of the stage's size that takes no focus: what each path costs depends on the size of
    // what it puts on the screen, so a smaller window would favour the processor.
    probe.window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_default_size(GTK_WINDOW(probe.window), 1920, 1080);
    gtk_window_set_accept_focus(GTK_WINDOW(probe.window), FALSE);
    // It stands over the operator's screen for a moment at a first start: every click goes through
    // it to the windows below, so the console is never blocked by it.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(probe.window, nothing);
    cairo_region_destroy(nothing);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", probe.context, "settings", settings.get(), nullptr));
    gtk_container_add(GTK_CONTAINER(probe.window), view);
    g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer data) {
                         if (auto fps = rate_in_title(webkit_web_view_get_title(view)))
                             static_cast<RenderPathChooser*>(data)->measured(*fps);
                     }),
                     this);
    probe.limit = g_timeout_add_seconds(
        kProbeLimitSeconds,
        +[](gpointer data) {
            auto* self = static_cast<RenderPathChooser*>(data);
            self->probe_->limit = 0;
            self->measured(0);
            return G_SOURCE_REMOVE;
        },
        this);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kProbePage, "about:blank");
    gtk_widget_show_all(probe.window);
}

void RenderPathChooser::measured(double fps) {
    Probe& probe = *probe_;
    // The window goes at once; its view's title handler must not fire again for it.
    g_signal_handlers_disconnect_by_data(gtk_bin_get_child(GTK_BIN(probe.window)), this);
    probe.close();
    switch (probe.running) {
        case RenderPath::composited:
            probe.record.composited_fps = fps;
            measure(RenderPath::processor_canvas);
            return;
        case RenderPath::processor_canvas:
            probe.record.processor_canvas_fps = fps;
            measure(RenderPath::processor);
            return;
        case RenderPath::processor: probe.record.processor_fps = fps; break;
    }
    // Nothing drawn on any path tells nothing: the next start measures again.
    const RenderPathRecord& record = probe.record;
    if (record.composited_fps > 0 || record.processor_canvas_fps > 0 || record.processor_fps > 0) {
        write_whole_file(record_file_, format_render_path_record(record));
        path_ = faster_path(record);
    }
    probe_.reset();
    if (path_ && chosen_) chosen_();
    chosen_ = nullptr;
}

}  // namespace tarvelo::platform::gtk
