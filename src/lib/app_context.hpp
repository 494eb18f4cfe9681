#pragma once

#include "platform/application.hpp"

namespace tarvelo {

// The application's one immutable context: the operator window, the served pages under their
// policy, the window icon and the storage places.
platform::AppContext build_app_context();

}  // namespace tarvelo
