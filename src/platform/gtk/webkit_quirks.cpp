/*
 * Adjusts WebKitGTK through three channels: feature switches on a WebKitSettings, a memory limit
 * given to a new web context, and environment variables. The environment functions act on this
 * process and on children started later, so they belong before the first web process and, since
 * g_setenv is not thread-safe, before other threads run. They do not overwrite a variable that is
 * already set.
 */
#include "platform/gtk/webkit_quirks.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "platform/gl_renderer.hpp"
#include "platform/session_bus.hpp"

namespace tarvelo::platform::gtk {

namespace {

// Some of WebKit's switches are reachable only as features named by their identifiers.
void set_features(WebKitSettings* settings, std::initializer_list<const char*> names, gboolean enabled) {
    // The list is walked once and owns its features, so it is released only after the loop. A name
    // the running WebKit does not list matches nothing and is passed over silently.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* id = webkit_feature_get_identifier(feature);
        for (const char* name : names) {
            if (std::strcmp(id, name) == 0) webkit_settings_set_feature_enabled(settings, feature, enabled);
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace

void disable_background_throttling(WebKitSettings* settings) {
    set_features(settings,
                 {"HiddenPageDOMTimerThrottling", "DOMTimersThrottling", "PageVisibilityBasedProcessSuppression",
                  "HiddenPageCSSAnimationSuspension"},
                 FALSE);
}

void draw_canvases_on_processor(WebKitSettings* settings) {
    set_features(settings, {"CanvasUsesAcceleratedDrawing"}, FALSE);
}

void composite_damage_only_where_gl_is(WebKitSettings* settings, std::string_view renderer) {
    // Only ever turns the feature on; for another renderer WebKit's own default stays.
    if (gl_runs_on_processor(renderer)) set_features(settings, {"UseDamagingInformationForCompositing"}, TRUE);
}

GObjectPtr<WebKitWebContext> web_context_for(WebKitWebsiteDataManager* data) {
    static constexpr guint kPageMemoryLimitMib = 1024;
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> memory(
        webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(memory.get(), kPageMemoryLimitMib);
    // Both properties can be set only while the context is being constructed, hence g_object_new
    // with the two together.
    return GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory.get(), nullptr)));
}

void spare_missing_session_bus_lookups() {
    // Turns an unset variable into an empty string, since a std::string must not be built from
    // null; the clues therefore do not tell unset from empty.
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Only whether the program exists matters; the returned path is allocated and must be freed.
    gchar* launcher = g_find_program_in_path("dbus-launch");
    const SessionBusClues clues{variable("DBUS_SESSION_BUS_ADDRESS"), variable("XDG_RUNTIME_DIR"), launcher != nullptr};
    g_free(launcher);
    if (auto address = address_for_missing_session_bus(clues))
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), FALSE);
}

void share_few_heaps_in_web_processes() { g_setenv("MALLOC_ARENA_MAX", "4", FALSE); }

void paint_on_processor_where_gl_is(std::string_view renderer) {
    if (gl_runs_on_processor(renderer)) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

bool automation_requested() {
    // Exactly "1" turns it on; unset, empty, "0" or "true" all leave it off.
    const char* value = std::getenv("TARVELO_AUTOMATION");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace tarvelo::platform::gtk
