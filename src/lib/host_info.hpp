/*
 * Two queries without arguments that describe the host as JSON.
 */
#pragma once

#include "base/json.hpp"

namespace tarvelo {

Json host_info_cmd();
Json system_info_cmd();

}  // namespace tarvelo
