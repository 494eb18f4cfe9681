#pragma once

#include <cstddef>
#include <string>

#include "base/base64.hpp"

namespace tarvelo {

// Bytes from the kernel's random source.
std::string random_bytes(std::size_t count);
// `count` random bytes as lower-case hexadecimal.
std::string random_hex(std::size_t count);
// `count` random bytes as standard Base64.
std::string random_base64(std::size_t count);
// A fresh version 4 UUID in its 36-character lower-case form.
std::string random_uuid_v4();

}  // namespace tarvelo
