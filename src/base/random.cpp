/*
 * Draws bytes from the kernel and dresses them as hexadecimal, Base64 or a UUID; a failed draw
 * throws instead of returning fewer bytes.
 */
#include "base/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "base/hex.hpp"

namespace tarvelo {

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    std::size_t filled = 0;
    // One call may deliver less than asked, so the loop continues behind what is filled.
    while (filled < count) {
        ssize_t got = getrandom(out.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("getrandom failed");
        }
        filled += static_cast<std::size_t>(got);
    }
    return out;
}

std::string random_hex(std::size_t count) { return hex_lower(random_bytes(count)); }

std::string random_base64(std::size_t count) { return base64_encode(random_bytes(count)); }

std::string random_uuid_v4() {
    std::string bytes = random_bytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string hex = hex_lower(bytes);
    // Ascending order matters: each position counts the dashes already inserted, so hex digit 12
    // sits at 13.
    for (std::size_t at : {8, 13, 18, 23}) hex.insert(at, 1, '-');
    return hex;
}

}  // namespace tarvelo
