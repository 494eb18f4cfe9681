#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo {

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);

// Strict decoding: padding present and canonical, unused bits of the last symbol zero, and no
// character outside the alphabet (no white space, no line breaks); nothing is trimmed or skipped.
// The error describes the first fault, for showing after a prefix.
Expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace tarvelo
