#pragma once

#include <string>
#include <string_view>

namespace tarvelo::browser {

// Code points of a UTF-8 text; each ill-formed sequence reads as U+FFFD.
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);

}  // namespace tarvelo::browser
