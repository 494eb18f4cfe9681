#include "platform/gtk/new_window_policy.hpp"

#include <gio/gio.h>

#include <cstdio>

#include "platform/new_window.hpp"

namespace tarvelo::platform::gtk {

namespace {

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // Only a click the user made may start another program; a script's window.open alone may not.
    if (uri && opens_in_default_handler(uri) && webkit_navigation_action_is_user_gesture(action)) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
            std::fprintf(stderr, "tarvelo: no default handler for a web address: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
    }
    return nullptr;  // no new web view: the program never opens a window for a page
}

}  // namespace

void hand_new_windows_to_desktop(WebKitWebView* view) {
    // Tied to the view's life: the view's destruction ends the connection.
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace tarvelo::platform::gtk
