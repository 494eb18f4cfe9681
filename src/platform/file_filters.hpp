#pragma once

#include <string>
#include <string_view>

namespace tarvelo::platform {

// A shell pattern for one file extension that matches it in any letter case ("pdf" gives
// "*.[pP][dD][fF]"), for dialogs whose own patterns are case-sensitive. Pattern characters in the
// extension match only themselves.
std::string any_case_extension_glob(std::string_view extension);

}  // namespace tarvelo::platform
