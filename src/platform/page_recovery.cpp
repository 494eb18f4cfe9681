/*
 * Decides what happens after a page's web process dies or hangs. `PageRecovery` limits reloads in
 * a row, `HungPageBudget` limits forced ends within a time window, and `ViewRecovery` wraps the
 * first in a small state machine: `ended` queues a reload, and `take_reload` claims it once.
 */
#include "platform/page_recovery.hpp"

namespace tarvelo::platform {

std::string page_end_name(PageEnd end) { return end == PageEnd::out_of_memory ? "memory" : "crashed"; }

bool PageRecovery::should_reload(Clock::time_point now) {
    // Deaths at 0, 10 and 20 s each get a reload, one at 30 s does not; had the third reload
    // lasted until 80 s, the count would start again.
    if (reloads_in_a_row_ > 0 && now - last_reload_ >= kSteadyAfter) reloads_in_a_row_ = 0;
    if (reloads_in_a_row_ >= kMaxReloads) return false;
    ++reloads_in_a_row_;
    last_reload_ = now;
    return true;
}

bool HungPageBudget::take(Clock::time_point now) {
    while (!ends_.empty() && now - ends_.front() >= kWithin) ends_.pop_front();
    // A refused end is not recorded, so asking again does not lengthen the wait.
    if (static_cast<int>(ends_.size()) >= kMaxEnds) return false;
    ends_.push_back(now);
    return true;
}

AfterEnd ViewRecovery::ended(std::string_view address, PageRecovery::Clock::time_point now) {
    if (state_ != State::live) return AfterEnd::ignore;
    // An empty address keeps the last known one, which is then reloaded.
    if (!address.empty()) address_ = address;
    if (!address_.empty() && recovery_.should_reload(now)) {
        state_ = State::reload_queued;
        return AfterEnd::reload;
    }
    state_ = State::standing_in;
    return AfterEnd::leave;
}

bool ViewRecovery::take_reload() {
    // False when `asked` ran first: its load replaced the queued one.
    if (state_ != State::reload_queued) return false;
    state_ = State::live;
    return true;
}

void ViewRecovery::committed() {
    if (state_ == State::standing_in) {
        state_ = State::left;
    } else if (state_ == State::left) {
        asked();
    }
}

void ViewRecovery::asked() {
    recovery_.reset();
    state_ = State::live;
}

}  // namespace tarvelo::platform
