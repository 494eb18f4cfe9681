/*
 * Checks, decodes, repairs, trims and lower-cases UTF-8 text. Validation, decoding and trimming
 * all step through the bytes with one scanner, whose signed result tells a whole character from a
 * broken part, so they agree on where each begins and ends. Lower-casing is left to ICU.
 */
#include "base/unicode_text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarvelo {

namespace {

// Length of the well-formed sequence at `at`, or the length of its maximal ill-formed prefix
// negated (at least one byte), following the Unicode standard's table of well-formed sequences.
int sequence_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    int length = 0;
    // These limits bind the second byte only. They shut out overlong forms (E0 80), surrogates (ED
    // A0) and values above U+10FFFF (F4 90), which the lead byte alone cannot reveal.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // The offending byte is not counted, so it gets read afresh as a possible lead: E2 82 41
        // gives -2, and the 41 still reads as `A`.
        if (at + i >= bytes.size()) return -i;
        const unsigned char next = byte(at + i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) return -i;
    }
    return length;
}

constexpr std::array<std::uint32_t, 25> kWhiteSpace = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// Expects a sequence that sequence_length accepted, as nothing is checked here. E2 82 AC becomes
// 0x2000 | 0x80 | 0x2C, which is U+20AC.
std::uint32_t decode(std::string_view sequence) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
        case 1: return b(0);
        case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

bool is_white_space(std::string_view sequence) {
    return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), decode(sequence)) != kWhiteSpace.end();
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const int length = sequence_length(bytes, at);
        if (length < 0) return false;
        at += static_cast<std::size_t>(length);
    }
    return true;
}

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    // Every step consumes at least one byte and adds one code point, so the byte count is an upper
    // bound.
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const int length = sequence_length(bytes, at);
        if (length > 0) {
            out += static_cast<char32_t>(decode(bytes.substr(at, static_cast<std::size_t>(length))));
            at += static_cast<std::size_t>(length);
        } else {
            out += U'\uFFFD';
            at += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

// Well-formed text comes back unchanged. The result can outgrow the reservation, since one bad
// byte turns into the three bytes of U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char32_t c : decode_utf8(bytes)) append_utf8(out, c);
    return out;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const int length = sequence_length(text, begin);
        // An ill-formed sequence is no white space, so it ends the trimming and stays in the
        // result.
        if (length < 0 || !is_white_space(text.substr(begin, static_cast<std::size_t>(length)))) break;
        begin += static_cast<std::size_t>(length);
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Walks back over continuation bytes to a possible lead. In `a` E3 80 80, end 4 leads to
        // start 1, where the three bytes form U+3000, and the end moves to 1.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const int length = sequence_length(text, start);
        // The sequence must finish exactly at `end`; otherwise stray continuation bytes follow a
        // complete character, and trimming stops there.
        if (length < 0 || start + static_cast<std::size_t>(length) != end) break;
        if (!is_white_space(text.substr(start, static_cast<std::size_t>(length)))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string to_lower_full(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the machine's language; under Turkish rules
    // `I` would become a dotless i.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// Takes `c` to be a valid code point and does not test for surrogates or values above U+10FFFF.
// U+1F600 takes the last branch and gives F0 9F 98 80.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace tarvelo
