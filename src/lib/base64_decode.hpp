#pragma once

#include <string>
#include <string_view>

#include "lib/expected.hpp"

namespace tarvelo {

// Standard Base64 with required, canonical padding and zero leftover bits; nothing is trimmed or
// skipped. The error is a description of the first fault, for showing after a prefix.
Expected<std::string, std::string> decode_base64_strict(std::string_view text);

}  // namespace tarvelo
