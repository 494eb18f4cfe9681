#include "platform/page_recovery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo::platform {
namespace {

using std::chrono::seconds;

struct Case {
    const char* what;
    std::vector<int> deaths_at;  // seconds after the first load
    std::vector<bool> reloaded;
};

TEST(PageRecovery, APageIsReloadedUntilItDiesAfterEveryFewLoadsInARow) {
    const Case cases[] = {
        {"one crash", {0}, {true}},
        {"dies on every load", {0, 1, 2, 3, 4}, {true, true, true, false, false}},
        {"deaths far apart", {0, 70, 140, 210, 280}, {true, true, true, true, true}},
        {"a steady spell starts the count again",
         {0, 1, 2, 70, 71, 72, 73},
         {true, true, true, true, true, true, false}},
        {"just under the steady time still counts", {0, 59, 118, 177}, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        PageRecovery recovery;
        const auto start = PageRecovery::Clock::time_point{} + seconds(1000);
        std::vector<bool> got;
        for (int at : c.deaths_at) got.push_back(recovery.should_reload(start + seconds(at)));
        EXPECT_EQ(got, c.reloaded) << c.what;
    }
}

TEST(PageRecovery, AskingForThePageGivesItAFreshSeries) {
    PageRecovery recovery;
    const auto at = PageRecovery::Clock::time_point{} + seconds(1000);
    for (int n = 0; n < PageRecovery::kMaxReloads; ++n) EXPECT_TRUE(recovery.should_reload(at));
    EXPECT_FALSE(recovery.should_reload(at));
    recovery.reset();
    EXPECT_TRUE(recovery.should_reload(at));
}

TEST(PageRecovery, AHungPageIsEndedWithoutTheOperatorTwiceInFiveMinutesAtMost) {
    const struct {
        const char* what;
        std::vector<int> asks_at;  // seconds
        std::vector<bool> ended;
    } cases[] = {
        {"a page that blocks at every start", {0, 20, 40, 60}, {true, true, false, false}},
        {"ends far apart", {0, 200, 400, 600}, {true, true, true, true}},
        {"the budget frees up five minutes after an end",
         {0, 20, 299, 300, 320, 321},
         {true, true, false, true, true, false}},
    };
    for (const auto& c : cases) {
        HungPageBudget budget;
        const auto start = HungPageBudget::Clock::time_point{} + seconds(1000);
        std::vector<bool> got;
        for (int at : c.asks_at) got.push_back(budget.take(start + seconds(at)));
        EXPECT_EQ(got, c.ended) << c.what;
    }
}

// One step in the life of a view: its process ends while it shows an address, a queued reload
// comes due, a document commits, or a load is asked for from outside.
struct Step {
    enum { end, reload_due, commit, ask } what;
    const char* address = "";
    int at = 0;  // seconds
};

struct ViewCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> outcomes;  // one per `end` and `reload_due`
    std::string address;                // what a reload would load at the close
};

std::string outcome_name(AfterEnd after) {
    switch (after) {
        case AfterEnd::reload: return "reload";
        case AfterEnd::leave: return "leave";
        case AfterEnd::ignore: return "ignore";
    }
    return "?";
}

TEST(ViewRecovery, AViewReloadsWhatItShowedUntilItKeepsDyingThenWaitsForAPage) {
    using S = Step;
    const char* a = "https://a.example/";
    const char* b = "https://b.example/";
    const ViewCase cases[] = {
        {"a crash reloads the address", {{S::end, a}, {S::reload_due}}, {"reload", "due"}, a},
        {"a second end before the reload is the same death",
         {{S::end, a}, {S::end, b}, {S::reload_due}},
         {"reload", "ignore", "due"},
         a},
        {"dying after every reload is left on the fourth",
         {{S::end, a},
          {S::reload_due},
          {S::end, a, 1},
          {S::reload_due},
          {S::end, a, 2},
          {S::reload_due},
          {S::end, a, 3}},
         {"reload", "due", "reload", "due", "reload", "due", "leave"},
         a},
        {"a view that showed nothing is left at once", {{S::end, ""}}, {"leave"}, ""},
        {"an unnamed end keeps the last address",
         {{S::end, a}, {S::reload_due}, {S::end, ""}},
         {"reload", "due", "reload"},
         a},
        {"a load asked for meanwhile drops the queued reload",
         {{S::end, a}, {S::ask}, {S::reload_due}},
         {"reload", "none"},
         a},
        {"the stand-in dying is no news",
         {{S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::commit},
          {S::end, a}},
         {"reload", "due", "reload", "due", "reload", "due", "leave", "ignore"},
         a},
        {"a page after the stand-in lives again with a fresh series",
         {{S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::commit},
          {S::commit},
          {S::end, b}},
         {"reload", "due", "reload", "due", "reload", "due", "leave", "reload"},
         b},
        {"a load asked for gives a left view a fresh series",
         {{S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::reload_due},
          {S::end, a},
          {S::ask},
          {S::end, b},
          {S::reload_due}},
         {"reload", "due", "reload", "due", "reload", "due", "leave", "reload", "due"},
         b},
    };
    for (const ViewCase& c : cases) {
        ViewRecovery view;
        const auto start = PageRecovery::Clock::time_point{} + seconds(1000);
        std::vector<std::string> got;
        for (const Step& step : c.steps) {
            switch (step.what) {
                case Step::end: got.push_back(outcome_name(view.ended(step.address, start + seconds(step.at)))); break;
                case Step::reload_due: got.push_back(view.take_reload() ? "due" : "none"); break;
                case Step::commit: view.committed(); break;
                case Step::ask: view.asked(); break;
            }
        }
        EXPECT_EQ(got, c.outcomes) << c.what;
        EXPECT_EQ(view.address(), c.address) << c.what;
    }
}

TEST(PageRecovery, TheEndsAreNamedAsThePagesReadThem) {
    EXPECT_EQ(page_end_name(PageEnd::crashed), "crashed");
    EXPECT_EQ(page_end_name(PageEnd::out_of_memory), "memory");
}

}  // namespace
}  // namespace tarvelo::platform
