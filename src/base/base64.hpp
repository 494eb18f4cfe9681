#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo {

// Standard alphabet with "=" padding.
std::string base64_encode(std::string_view bytes);

// What the last symbol's unused bits may hold: zero (strict), or anything, as some producers and
// readers of the same bytes allow (minisign's own reader does).
enum class Base64UnusedBits { zero, any };

// Strict decoding: padding present and canonical, unused bits of the last symbol as `unused_bits`
// says, and no character outside the alphabet (no white space, no line breaks); nothing is trimmed
// or skipped. The error describes the first fault, for showing after a prefix.
Expected<std::string, std::string> base64_decode(std::string_view text,
                                                 Base64UnusedBits unused_bits = Base64UnusedBits::zero);

}  // namespace tarvelo
