/*
 * Decodes percent escapes in one pass and gives up at the first malformed one without a partial
 * result; other characters, "+" included, pass through unchanged.
 */
#include "lib/serving/percent_decode.hpp"

#include "base/hex.hpp"

namespace tarvelo {

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%41" has size 3 and passes, "%4" has size 2 and
        // fails.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hex_digit_value(text[i + 1]);
        const int low = hex_digit_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace tarvelo
