#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// Two lower-case hexadecimal digits per byte, high half first, no separators.
inline std::string hex_lower(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace tarvelo
