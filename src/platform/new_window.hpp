#pragma once

#include <string_view>

namespace tarvelo::platform {

// A link or script on an app page that asks for a new window never gets one inside the program:
// an http or https address goes to the desktop's default handler (the user's browser), anything
// else (files, other schemes, script and data addresses) goes nowhere.
bool opens_in_default_handler(std::string_view uri);

}  // namespace tarvelo::platform
