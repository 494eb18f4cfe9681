// Reference for the start-up benchmark: a bare WebKitGTK window of the operator window's size
// that loads a one-line page and prints the wall-clock time (ms since the epoch) of its first
// contentful paint, then quits.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main() {
    gtk_init(nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    g_signal_connect(content, "script-message-received::bench",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                         char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                         std::printf("paint %s\n", text);
                         std::fflush(stdout);
                         g_free(text);
                         gtk_main_quit();
                     }),
                     nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        "<!doctype html><p>Tarvelo</p><script>new PerformanceObserver((l)=>{for(const e of l.getEntries())"
        "if(e.name==='first-contentful-paint')webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin+"
        "e.startTime))}).observe({type:'paint',buffered:true})</script>",
        "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
