#include "platform/page_recovery.hpp"

namespace tarvelo::platform {

std::string page_end_name(PageEnd end) { return end == PageEnd::out_of_memory ? "memory" : "crashed"; }

bool PageRecovery::should_reload(Clock::time_point now) {
    if (reloads_in_a_row_ > 0 && now - last_reload_ >= kSteadyAfter) reloads_in_a_row_ = 0;
    if (reloads_in_a_row_ >= kMaxReloads) return false;
    ++reloads_in_a_row_;
    last_reload_ = now;
    return true;
}

}  // namespace tarvelo::platform
