#include "platform/gtk/webkit_quirks.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvelo::platform::gtk {

void disable_background_throttling(WebKitSettings* settings) {
    static constexpr const char* kThrottlingFeatures[] = {
        "HiddenPageDOMTimerThrottling",
        "DOMTimersThrottling",
        "PageVisibilityBasedProcessSuppression",
        "HiddenPageCSSAnimationSuspension",
    };
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* id = webkit_feature_get_identifier(feature);
        for (const char* wanted : kThrottlingFeatures) {
            if (std::strcmp(id, wanted) == 0) webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
}

GObjectPtr<WebKitWebContext> web_context_for(WebKitWebsiteDataManager* data) {
    static constexpr guint kPageMemoryLimitMib = 1024;
    std::unique_ptr<WebKitMemoryPressureSettings, decltype(&webkit_memory_pressure_settings_free)> memory(
        webkit_memory_pressure_settings_new(), &webkit_memory_pressure_settings_free);
    webkit_memory_pressure_settings_set_memory_limit(memory.get(), kPageMemoryLimitMib);
    return GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings", memory.get(), nullptr)));
}

bool automation_requested() {
    const char* value = std::getenv("TARVELO_AUTOMATION");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace tarvelo::platform::gtk
