#pragma once

#include <nlohmann/json.hpp>

namespace tarvelo {

// Ordered, so records are written with their members in declared order.
using Json = nlohmann::ordered_json;

}  // namespace tarvelo
