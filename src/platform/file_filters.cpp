/*
 * Builds the pattern one byte at a time, turning each letter into a class of its two cases.
 */
#include "platform/file_filters.hpp"

#include <cctype>

namespace tarvelo::platform {

std::string any_case_extension_glob(std::string_view extension) {
    std::string glob = "*.";
    for (char c : extension) {
        // The cctype functions need a non-negative value, which a plain char may not hold.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[') {
            // A one-character class makes it literal: "a*" gives "*.[aA][*]".
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

}  // namespace tarvelo::platform
