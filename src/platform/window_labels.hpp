#pragma once

#include <string_view>

namespace tarvelo {

// The labels of the app's two windows, by which the desktop finds them and the guards tell callers apart.
inline constexpr std::string_view kOperatorLabel = "operator";
inline constexpr std::string_view kStageLabel = "stage";

}  // namespace tarvelo
