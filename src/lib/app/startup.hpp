#pragma once

#include <stdexcept>

namespace tarvelo {

// A failure before the event loop runs whose message stands alone on standard error.
class StartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Assembles the application, builds its context and runs the event loop until the last window
// closes. Returns the process's exit status.
int run();

}  // namespace tarvelo
