#pragma once

#include <chrono>
#include <string>

namespace tarvelo::platform {

// Why a page's web process ended on its own.
enum class PageEnd { crashed, out_of_memory };

// The words the pages read for each way a page can end.
std::string page_end_name(PageEnd end);

// Decides whether a window whose web process ended gets its page loaded again. A page that dies
// soon after each of a few loads in a row would only keep a machine busy dying: it is left alone
// until someone asks for it again.
class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;

    // A load that lived this long without dying proved the page can run; the count starts again.
    static constexpr std::chrono::seconds kSteadyAfter{60};
    // Reloads in a row, each followed by a death within `kSteadyAfter`, before the page is left.
    static constexpr int kMaxReloads = 3;

    // The page's process ended at `now`: true when the page should be loaded again.
    bool should_reload(Clock::time_point now);
    // Someone asked for the page: it gets a fresh series of reloads.
    void reset() { reloads_in_a_row_ = 0; }

private:
    int reloads_in_a_row_ = 0;
    Clock::time_point last_reload_{};
};

}  // namespace tarvelo::platform
