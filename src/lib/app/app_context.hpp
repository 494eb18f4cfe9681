#pragma once

#include "lib/serving/loopback_services.hpp"
#include "platform/application.hpp"

namespace tarvelo {

// The application's one immutable context: the operator window, the served pages under their
// policy (which admits the run's loopback origins), the window icon and the storage places.
// `loopback` lives as long as the context: pages are served with the origins running at the time.
platform::AppContext build_app_context(const LoopbackServices& loopback);

}  // namespace tarvelo
