#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// "%41%2F" → "A/"; nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tarvelo
