// Reference for the start-up benchmark: a bare WebKitGTK window of the operator window's size
// loading a one-line page. It accepts WebDriver automation like the program does, so both are
// launched and read the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main() {
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_automation_allowed(context, TRUE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "is-controlled-by-automation", TRUE, nullptr));
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) {
                                              return WEBKIT_WEB_VIEW(view);
                                          }),
                                          view);
                     }),
                     view);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { gtk_main_quit(); }), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><p>Tarvelo</p>", "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
