// Reference for the start-up and rest benchmarks: a bare WebKitGTK window of the operator window's
// size loading a one-line page, on the render path TARVELO_BARE_RENDER_PATH names.
#include "bare_window.hpp"

int main() {
    gtk_init(nullptr, nullptr);
    WebKitWebView* view = bare_automated_window(1280, 800, bare_settings());
    webkit_web_view_load_html(view, "<!doctype html><p>Tarvelo</p>", "about:blank");
    gtk_main();
    return 0;
}
