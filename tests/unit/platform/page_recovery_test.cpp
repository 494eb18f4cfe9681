#include "platform/page_recovery.hpp"

#include <gtest/gtest.h>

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
        {"a steady spell starts the count again", {0, 1, 2, 70, 71, 72, 73}, {true, true, true, true, true, true, false}},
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

TEST(PageRecovery, TheEndsAreNamedAsThePagesReadThem) {
    EXPECT_EQ(page_end_name(PageEnd::crashed), "crashed");
    EXPECT_EQ(page_end_name(PageEnd::out_of_memory), "memory");
}

}  // namespace
}  // namespace tarvelo::platform
