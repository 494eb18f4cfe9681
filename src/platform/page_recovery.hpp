#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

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

// How often a page that stopped answering is ended without the operator. A page that blocks again
// soon after each such reload would otherwise put the audience through a reload every few
// seconds for as long as the show lasts: past the budget, the operator decides.
class HungPageBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxEnds = 2;
    static constexpr std::chrono::minutes kWithin{5};

    // True, counting the end, when one more is within the budget at `now`.
    bool take(Clock::time_point now);

private:
    std::deque<Clock::time_point> ends_;
};

// What a web view does after its web process ended on its own.
enum class AfterEnd {
    reload,  // load the address it showed again
    leave,   // it keeps dying: show a stand-in until a page is loaded into it again
    ignore,  // it is already gone, waiting for its reload or left
};

// The life of one web view's page across the deaths of its web process: the view reloads what it
// showed, a bounded number of times in a row, and is left after that until a page is loaded again.
class ViewRecovery {
public:
    // The process ended at `now` while the view showed `address` (empty: it showed nothing).
    AfterEnd ended(std::string_view address, PageRecovery::Clock::time_point now);
    // The reload queued by `ended` is due: true when it still has to run, the view having had no
    // load meanwhile.
    bool take_reload();
    // A document was committed in the view: the stand-in of a left view, then any page that follows
    // it (the panel's reload, back or forward), which counts as asked for.
    void committed();
    // A load asked for from outside: the page gets a fresh series of reloads.
    void asked();
    // The address the view showed when its process last ended.
    const std::string& address() const { return address_; }

private:
    enum class State { live, reload_queued, standing_in, left };
    PageRecovery recovery_;
    State state_ = State::live;
    std::string address_;
};

}  // namespace tarvelo::platform
