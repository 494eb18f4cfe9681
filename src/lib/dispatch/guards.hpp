#pragma once

#include <string_view>

#include "base/command_error.hpp"
#include "platform/window_labels.hpp"

namespace tarvelo {

// The first step of every guarded body: only the operator window may change data or read the
// device identity, and only its page may drive the browser panels.
CommandCheck require_operator(std::string_view window_label);
CommandCheck require_browser_operator(std::string_view webview_label);

// The pages' built-in facilities (open dialog, file reading, restart, updates) are granted to the
// operator window alone; any other window is refused before the facility reads its arguments.
CommandCheck require_facility_grant(std::string_view window_label, std::string_view command);

}  // namespace tarvelo
