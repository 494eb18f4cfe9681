/*
 * Escapes text byte by byte for the log, so a UTF-8 letter outside ASCII becomes several "\xNN"
 * groups.
 */
#include "lib/serving/printable_for_log.hpp"

#include "base/hex.hpp"

namespace tarvelo {

std::string printable_for_log(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the backslash keeps the result unambiguous: a literal "\x0a" in the text
        // becomes "\x5cx0a".
        if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            out += c;
        } else {
            out += "\\x" + hex_lower(std::string_view(&c, 1));
        }
    }
    return out;
}

}  // namespace tarvelo
