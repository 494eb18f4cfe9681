#pragma once

#include <string>
#include <string_view>

#include "base/unicode_text.hpp"

namespace tarvelo::browser {

// Code points of a UTF-8 text; each ill-formed sequence reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);

}  // namespace tarvelo::browser
