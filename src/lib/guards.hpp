#pragma once

#include <string_view>

#include "lib/command_error.hpp"

namespace tarvelo {

inline constexpr std::string_view kOperatorLabel = "operator";
inline constexpr std::string_view kStageLabel = "stage";

// The first step of every guarded body: only the operator window may change data or read the
// device identity, and only its page may drive the browser panels.
CommandCheck require_operator(std::string_view window_label);
CommandCheck require_browser_operator(std::string_view webview_label);

}  // namespace tarvelo
