/*
 * Builds a JSON string literal at the end of the caller's buffer, byte by byte and without
 * checking that the text is UTF-8.
 */
#include "base/json_text.hpp"

#include <cstdio>

namespace tarvelo {

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    // Unsigned, because a negative `char` from a multi-byte character would pass the control test
    // below.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace tarvelo
