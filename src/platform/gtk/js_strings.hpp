#pragma once

#include <jsc/jsc.h>

#include <string>

namespace tarvelo::platform::gtk {

// A page's text is read with its length, never as a C string, so a NUL inside it (a file name a
// page sent) reaches the host whole.
std::string js_string_bytes(JSCValue* value);

}  // namespace tarvelo::platform::gtk
