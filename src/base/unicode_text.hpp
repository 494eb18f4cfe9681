#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

bool is_valid_utf8(std::string_view bytes);

// Appends one code point in UTF-8.
void append_utf8(std::string& out, char32_t c);

// Bytes as text: every ill-formed sequence becomes U+FFFD, one per maximal ill-formed part.
std::string lossy_utf8(std::string_view bytes);

// Code points of UTF-8 text; each ill-formed sequence reads as U+FFFD, like `lossy_utf8`.
std::u32string decode_utf8(std::string_view bytes);

// Strips characters with the Unicode White_Space property from both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// The full Unicode lower-case mapping of UTF-8 text.
std::string to_lower_full(std::string_view text);

}  // namespace tarvelo
