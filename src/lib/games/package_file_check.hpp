#pragma once

#include <string>
#include <string_view>

#include "base/command_error.hpp"

namespace tarvelo {

// Whether the file at `path` has the SHA-256 `expected_hex` (ASCII letter case aside). The file
// is streamed, so memory does not grow with its size.
CommandOutcome verify_package_sha256_cmd(const std::string& path, std::string_view expected_hex);

}  // namespace tarvelo
