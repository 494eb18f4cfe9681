#pragma once

#include <string>
#include <string_view>

namespace tarvelo::browser {

// The character sets that web addresses write as %XX in each of their parts.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);
std::string percent_decode(std::string_view text);

inline bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace tarvelo::browser
