#pragma once

#include <jsc/jsc.h>

#include <string>
#include <string_view>

namespace tarvelo::platform::gtk {

// Texts cross into and out of the page with their length, never as C strings, so a NUL inside a
// text (a file name a page sent, echoed in an error) reaches the other side whole.
JSCValue* js_string(JSCContext* context, std::string_view text);  // a new reference
std::string js_string_bytes(JSCValue* value);

}  // namespace tarvelo::platform::gtk
