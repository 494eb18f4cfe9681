// Reference for the start-up benchmark: a bare WebKitGTK window of the operator window's size
// loading a one-line page.
#include "bare_window.hpp"

int main() {
    gtk_init(nullptr, nullptr);
    WebKitWebView* view = bare_automated_window(1280, 800, webkit_settings_new());
    webkit_web_view_load_html(view, "<!doctype html><p>Tarvelo</p>", "about:blank");
    gtk_main();
    return 0;
}
