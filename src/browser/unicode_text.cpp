/*
 * Decodes UTF-8 into code points, putting U+FFFD in place of ill-formed input instead of failing.
 */
#include "browser/unicode_text.hpp"

namespace tarvelo::browser {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        char32_t lowest = 0;
        // Continuation bytes, 0xC0, 0xC1 and bytes above 0xF4 match no branch and keep length 0.
        // The lowest value serves to reject overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, c = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, c = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, c = lead & 0x07, lowest = 0x10000;
        }
        int taken = 1;
        for (; length && taken < length && i + taken < text.size(); ++taken) {
            const auto next = static_cast<unsigned char>(text[i + taken]);
            if ((next & 0xC0) != 0x80) break;
            c = (c << 6) | (next & 0x3F);
        }
        if (length == 0 || taken < length || c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += kReplacement;
            // The byte that broke the sequence is not skipped: E2 82 41 gives U+FFFD and then the
            // letter A.
            i += taken;
            continue;
        }
        out += c;
        i += length;
    }
    return out;
}

}  // namespace tarvelo::browser
