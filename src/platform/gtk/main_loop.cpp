#include <glib.h>

#include <exception>
#include <functional>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

void post_to_main(std::function<void()> work) {
    auto* job = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            // A throwing job must not unwind through GLib's C frames; it is logged and the loop goes on.
            try {
                (*static_cast<std::function<void()>*>(data))();
            } catch (const std::exception& e) {
                g_warning("a job on the event loop failed: %s", e.what());
            } catch (...) {
                g_warning("a job on the event loop failed");
            }
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tarvelo::platform::gtk
