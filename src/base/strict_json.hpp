#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "base/json.hpp"

namespace tarvelo {

// Exactly one strict JSON value, only JSON white space around it; a byte-order mark is a fault.
// The error is the reader's description of the fault, with its position.
Expected<Json, std::string> parse_strict_json(std::string_view text);

}  // namespace tarvelo
