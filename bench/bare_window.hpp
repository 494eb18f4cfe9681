// A bare WebKitGTK window that accepts WebDriver automation like the program does, so that the
// benchmarks' references are launched and read the same way as the program itself.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string_view>

// TARVELO_BARE_RENDER_PATH=processor draws without compositing, as the program's processor path
// does; =processor_canvas composites with 2D canvases drawn on the processor, as its path of that
// name does; anything else keeps WebKit's own choice.
inline WebKitSettings* bare_settings() {
    WebKitSettings* settings = webkit_settings_new();
    const char* path = std::getenv("TARVELO_BARE_RENDER_PATH");
    const std::string_view name = path ? path : "";
    if (name == "processor")
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (name == "processor_canvas") {
        WebKitFeatureList* features = webkit_settings_get_all_features();
        for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
            WebKitFeature* feature = webkit_feature_list_get(features, i);
            if (std::string_view(webkit_feature_get_identifier(feature)) == "CanvasUsesAcceleratedDrawing")
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
        webkit_feature_list_unref(features);
    }
    return settings;
}

inline WebKitWebView* bare_automated_window(int width, int height, WebKitSettings* settings) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_set_automation_allowed(context, TRUE);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "is-controlled-by-automation", TRUE, nullptr));
    g_signal_connect(context, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
                         g_signal_connect(
                             session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }),
                             view);
                     }),
                     view);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { gtk_main_quit(); }), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    return WEBKIT_WEB_VIEW(view);
}
