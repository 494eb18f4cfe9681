/*
 * Validates the host of a web address and writes it in one canonical form. parse_host chooses the
 * route: brackets lead to the IPv6 parser and serialiser, a host of a non-special scheme is kept
 * opaque, and the rest is percent-decoded and turned into an ASCII domain. A domain whose last
 * label looks numeric must then parse as IPv4. Each failure returns one of the short texts below.
 */
#include "browser/url_host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/unicode_text.hpp"
#include "browser/url_text.hpp"

namespace tarvelo::browser {

namespace {

constexpr const char* kInvalidIdna = "invalid international domain name";
constexpr const char* kInvalidCharacter = "invalid domain character";
constexpr const char* kInvalidIpv4 = "invalid IPv4 address";
constexpr const char* kInvalidIpv6 = "invalid IPv6 address";

bool forbidden_host_code_point(char32_t c) {
    // The length 17 is passed because the list starts with a NUL, at which a view built from the
    // bare pointer would end.
    return std::u32string_view(U"\0\t\n\r #/:<>?@[\\]^|", 17).find(c) != std::u32string_view::npos;
}

bool forbidden_domain_code_point(char32_t c) {
    return forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Empty parts are kept, so a..b gives three parts and an empty text gives one empty part. The
// result therefore has a last element for every input. The views point into the text, which must
// outlive them.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = text.find('.', start)) != std::string_view::npos; start = dot + 1) {
        parts.push_back(text.substr(start, dot - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// One part of an IPv4 address in decimal, octal ("0" prefix) or hexadecimal ("0x"); values
// beyond 2^32 saturate there, which fails the caller's range check all the same.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    // A bare 0x leaves no digits after the prefix and reads as 0. A single 0 has no prefix and is
    // read as decimal.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        part.remove_prefix(2);
        radix = 16;
    } else if (part.size() >= 2 && part[0] == '0') {
        part.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // An 8 or 9 after a leading zero fails here, so 08 is not a number.
        if (digit < 0 || digit >= radix) return std::nullopt;
        // The cap of 2^33 lies above the largest limit parse_ipv4 tests, 2^32, and keeps the next
        // multiplication far from overflowing 64 bits.
        value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 33);
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    auto parts = split_dots(domain);
    // One trailing dot is allowed, so 1.2.3.4. is judged by its 4.
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return ipv4_number(last).has_value();
}

// Accepts one to four parts, where the last one fills all the bytes the others leave. 127.1 is 127
// shifted by 24 bits plus 1, which is written as 127.0.0.1.
Expected<std::string, std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return unexpected(std::string(kInvalidIpv4));
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = ipv4_number(part);
        if (!number) return unexpected(std::string(kInvalidIpv4));
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return unexpected(std::string(kInvalidIpv4));
    }
    // With n parts the last has 5 - n bytes to fill: with two parts it must be below 2^24, with
    // four below 2^8.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return unexpected(std::string(kInvalidIpv4));
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift) out += '.';
    }
    return out;
}

// The caller must have checked the character with is_ascii_hex_digit; other characters give
// meaningless values.
int hex_digit(char32_t c) {
    if (is_ascii_digit(c)) return static_cast<int>(c - '0');
    return static_cast<int>(ascii_lower(c) - 'a' + 10);
}

// Reads the text between the brackets into eight 16-bit pieces, or gives nothing when it is
// malformed. The variable piece is the index of the next piece to fill, and compress is the index
// just after the double colon, which itself takes up at least one piece.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::u32string_view input) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    std::optional<int> compress;
    std::size_t p = 0;
    // Reading past the end gives 0, which matches no digit, colon or dot, so looking ahead needs
    // no bounds checks.
    auto at = [&](std::size_t i) -> char32_t { return i < input.size() ? input[i] : 0; };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < input.size()) {
        if (piece == 8) return std::nullopt;
        // A colon at the start of a piece is the second one of a double colon. Only one such gap
        // is allowed, since two would leave their lengths undecided.
        if (at(p) == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && p < input.size() && is_ascii_hex_digit(at(p))) {
            value = value * 16 + hex_digit(at(p));
            ++p, ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits were read as hexadecimal before the dot showed up, so go back and read
            // them again as decimal. The IPv4 tail fills two pieces, which is why it may begin at
            // piece 6 at the latest.
            p -= length;
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (p < input.size()) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!is_ascii_digit(at(p))) return std::nullopt;
                while (is_ascii_digit(at(p))) {
                    const unsigned number = at(p) - '0';
                    if (!ipv4_piece) {
                        // A first digit of 0 must stand alone: 0 is accepted, but 01 fails on its
                        // second digit.
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return std::nullopt;
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    if (*ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal numbers share one piece: 192.168 gives 192 * 256 + 168, which is
                // c0a8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end, as in 1:, has no piece after it and is an error.
            if (p >= input.size()) return std::nullopt;
        } else if (p < input.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces read after the gap to the end and leaves zeros in between. For ::1
        // compress is 1 and piece is 2, so one swap takes the 1 from index 1 to index 7.
        int swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece, --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is written as "::".
    int best_start = -1, best_length = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && address[j] == 0) ++j;
        // Starting from length 1 and comparing strictly skips single zeros and keeps the first of
        // equally long runs.
        if (j - i > best_length) best_start = i, best_length = j - i;
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore0 = false;
    for (int i = 0; i < 8; ++i) {
        if (ignore0 && address[i] == 0) continue;
        ignore0 = false;
        if (i == best_start) {
            // After an earlier piece its colon is already written, so one more completes the pair.
            // The pieces 2001, db8, five zeros and 1 give [2001:db8::1].
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        std::string piece;
        // The test for an empty piece makes zero come out as one digit 0; other values get no
        // leading zeros.
        for (unsigned v = address[i]; piece.empty() || v; v >>= 4) piece.insert(piece.begin(), kHex[v & 0xF]);
        out += piece;
        if (i != 7) out += ':';
    }
    return out + "]";
}

// Letter case and percent escapes stay as written here, and an empty host is accepted.
Expected<std::string, std::string> opaque_host(std::u32string_view input) {
    std::string out;
    for (char32_t c : input) {
        if (forbidden_host_code_point(c)) return unexpected(std::string(kInvalidCharacter));
        append_percent_encoded(out, c, EncodeSet::c0_control);
    }
    return out;
}

bool has_punycode_label(std::string_view domain) {
    for (std::string_view label : split_dots(domain)) {
        // Setting bit 0x20 lower-cases the letters, so XN-- is found as well.
        if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
            label[3] == '-') {
            return true;
        }
    }
    return false;
}

// UTS #46 processing as web addresses use it: non-transitional, joiners and bidi rules checked,
// hyphen placement and DNS lengths not checked, the STD3 rules off.
Expected<std::string, std::string> domain_to_ascii(const std::string& domain) {
    const bool ascii =
        std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Plain ASCII names need only lower-casing. Names with an xn-- label go through ICU even when
    // ASCII, so that their Punycode gets checked.
    if (ascii && !has_punycode_label(domain)) {
        std::string lower = domain;
        for (char& c : lower) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
        return lower;
    }
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) return unexpected(std::string(kInvalidIdna));
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // ICU calls return at once when given a failed status, so it must be reset before the
        // retry. The first call reported the length needed.
        status = U_ZERO_ERROR;
        out.resize(static_cast<std::size_t>(length));
        info = UIDNA_INFO_INITIALIZER;
        length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                        static_cast<int32_t>(out.size()), &info, &status);
    }
    uidna_close(idna);
    // ICU reports these errors in info.errors rather than in status, so the accepted ones are
    // masked out here. A name that maps to nothing is still refused through the length test.
    constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                  UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                  UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0 || length <= 0) {
        return unexpected(std::string(kInvalidIdna));
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

Expected<std::string, std::string> parse_host(std::u32string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2) return unexpected(std::string(kInvalidIpv6));
        auto address = parse_ipv6_pieces(input.substr(1, input.size() - 2));
        if (!address) return unexpected(std::string(kInvalidIpv6));
        return serialize_ipv6(*address);
    }
    if (!special) return opaque_host(input);
    std::string encoded;
    for (char32_t c : input) append_utf8(encoded, c);
    std::string decoded;
    // Escapes may decode to bytes that are not valid UTF-8; decoding and encoding again turns
    // those into U+FFFD before the domain is processed.
    for (char32_t c : decode_utf8(percent_decode(encoded))) append_utf8(decoded, c);
    auto ascii = domain_to_ascii(decoded);
    if (!ascii) return ascii;
    // This check follows decoding and mapping because both can bring forbidden characters in:
    // a%2Fb has become a/b by now and is refused.
    for (unsigned char c : *ascii) {
        if (forbidden_domain_code_point(c)) return unexpected(std::string(kInvalidCharacter));
    }
    if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
    return ascii;
}

}  // namespace tarvelo::browser
