#include <glib.h>

#include <functional>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

void post_to_main(std::function<void()> work) {
    auto* job = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tarvelo::platform::gtk
