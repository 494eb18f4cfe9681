#include "platform/gtk/webkit_quirks.hpp"

#include <cstdlib>
#include <cstring>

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

bool automation_requested() {
    const char* value = std::getenv("TARVELO_AUTOMATION");
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace tarvelo::platform::gtk
