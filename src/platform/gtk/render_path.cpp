#include "platform/gtk/render_path.hpp"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/gl_renderer.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

namespace {

// The renderer that GL on this display reports; empty when GL cannot be reached at all.
std::string display_gl_renderer() {
    GdkWindow* root = gdk_get_default_root_window();
    if (!root) return {};
    GError* error = nullptr;
    GObjectPtr<GdkGLContext> context(gdk_window_create_gl_context(root, &error));
    if (context && gdk_gl_context_realize(context.get(), &error)) {
        gdk_gl_context_make_current(context.get());
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::string renderer = name ? name : "";
        gdk_gl_context_clear_current();
        return renderer;
    }
    g_clear_error(&error);
    return {};
}

}  // namespace

void choose_render_path(WebKitSettings* settings) {
    // The display does not change while the program runs: asked once.
    static const bool software = is_software_gl_renderer(display_gl_renderer());
    if (software) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace tarvelo::platform::gtk
