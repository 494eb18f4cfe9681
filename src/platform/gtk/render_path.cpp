#include "platform/gtk/render_path.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/gl_renderer.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

namespace {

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

}  // namespace

const GlStrings& display_gl_strings() {
    // The display does not change while the program runs: asked once.
    static const GlStrings strings = read_display_gl();
    return strings;
}

void choose_render_path(WebKitSettings* settings) {
    static const bool software = is_software_gl_renderer(display_gl_strings().renderer);
    if (software) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace tarvelo::platform::gtk
