/*
 * Packs an event's name and its JSON text into one dictionary variant.
 */
#include "platform/gtk/page_event_arguments.hpp"

namespace tarvelo::platform::gtk {

GVariantPtr page_event_arguments(std::string_view event, std::string_view payload_json) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    // A string_view need not end in NUL, so g_strndup makes a terminated copy, which the variant
    // takes over and frees.
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_take_string(g_strndup(event.data(), event.size())));
    g_variant_builder_add(&args, "{sv}", "payload",
                          g_variant_new_take_string(g_strndup(payload_json.data(), payload_json.size())));
    return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&args)));
}

}  // namespace tarvelo::platform::gtk
