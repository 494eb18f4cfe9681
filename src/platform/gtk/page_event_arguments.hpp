#pragma once

#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

// The `event` and `payload` arguments of the function that delivers an event to a page, as WebKit
// takes them (a{sv}). WebKit only reads the variant and never takes its floating reference, so
// the variant comes owned: it is freed when the pointer goes, after the calls that used it.
GVariantPtr page_event_arguments(std::string_view event, std::string_view payload_json);

}  // namespace tarvelo::platform::gtk
