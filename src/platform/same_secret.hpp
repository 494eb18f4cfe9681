#pragma once

#include <string_view>

namespace tarvelo::platform {

// Whether `given` equals `secret`, in a time that depends on their lengths alone, so that a caller
// cannot find a secret a byte at a time by timing its answers.
inline bool same_secret(std::string_view given, std::string_view secret) {
    if (given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return difference == 0;
}

}  // namespace tarvelo::platform
