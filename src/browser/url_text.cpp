/*
 * Writes characters into a web address as percent escapes and turns such escapes back into bytes.
 * Encoding depends on the set for the part of the address being written; decoding takes no set and
 * treats every part alike.
 */
#include "browser/url_text.hpp"

#include "base/hex.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo::browser {

namespace {

// No set holds '%', so an escape already in the text passes through as it is: "%41" does not
// become "%2541".
bool in_set(char32_t c, EncodeSet set) {
    if (c < 0x20 || c > 0x7E) return true;
    auto any_of = [c](std::u32string_view chars) { return chars.find(c) != std::u32string_view::npos; };
    switch (set) {
        case EncodeSet::c0_control: return false;
        case EncodeSet::fragment: return any_of(U" \"<>`");
        case EncodeSet::query: return any_of(U" \"#<>");
        case EncodeSet::special_query: return any_of(U" \"#<>'");
        case EncodeSet::path: return any_of(U" \"#<>?`{}");
        case EncodeSet::userinfo: return any_of(U" \"#<>?`{}/:;=@[\\]^|");
    }
    return false;
}

}  // namespace

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
    if (!in_set(c, set)) {
        out += static_cast<char>(c);
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string bytes;
    // Escapes are made per UTF-8 byte, not per character: U+00E9 gives the bytes C3 A9 and so
    // "%C3%A9".
    append_utf8(bytes, c);
    for (unsigned char byte : bytes) {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept as text, so "%4" and "%zz" come out
        // unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tarvelo::browser
