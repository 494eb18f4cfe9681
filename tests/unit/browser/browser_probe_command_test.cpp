/*
 * Checks the browser probe, whose answer arrives later through a callback. Each probe runs a
 * script in the view and is settled once, by the page's result, by a deadline or by the loss of
 * the callback, whichever comes first. The fake desktop holds callbacks and timers until a test
 * releases them, so each order of events can be played out without waiting.
 */
#include <gtest/gtest.h>

#include "browser/browser_scripts.hpp"
#include "browser_test_support.hpp"

namespace tarvelo::testing {
namespace {

// A probe whose answer is still awaited: the reply is read once the test has acted.
struct PendingProbe {
    // Shared with the dispatched command, so the test can read the reply however late it is given.
    std::shared_ptr<RecordingReply> reply = std::make_shared<RecordingReply>();

    PendingProbe(FakeDesktop& desktop, std::string parent = "operator") {
        dispatch(desktop, {"operator", "operator"}, "browser_probe", Json{{"parent", parent}}.dump(), reply);
        // Runs the queued work, so that the script has been started, or the probe already
        // answered, when the constructor returns.
        desktop.drain();
    }
    Answer answer() const { return {reply->value, reply->error}; }
};

struct ProbeFixture : BrowserFixture {
    ProbeFixture() { open("operator", "localhost"); }
    // Takes the newest callback, so with several probes open each must be taken in the right
    // order. One must be pending, as back() on an empty list is undefined.
    platform::ScriptResultCallback take_callback() {
        auto callback = std::move(desktop.browser.pending_results.back());
        desktop.browser.pending_results.pop_back();
        return callback;
    }
};

TEST_F(ProbeFixture, ThePagesAnswerIsReadClampedAndWrittenInTheRecordsForm) {
    // The page may answer with an object, with a string holding JSON, or with a list in the order
    // rx, ry, y, debug, playing. Here rx 1.5 becomes 1.0 and ry -0.2 becomes 0.0, while y is not
    // limited to that range. Unreadable answers give null, not an error.
    const struct {
        std::string page;
        Answer reply;
    } cases[] = {
        {R"({"rx":1.5,"ry":-0.2,"y":5000,"playing":true,"debug":"se=html"})",
         {R"({"rx":1.0,"ry":0.0,"y":5000.0,"debug":"se=html","playing":true})", std::nullopt}},
        {R"("{\"rx\":0.5,\"ry\":0.25,\"y\":10,\"playing\":false,\"debug\":\"d\"}")",
         {R"({"rx":0.5,"ry":0.25,"y":10.0,"debug":"d","playing":false})", std::nullopt}},
        {R"( "[0,1,0,\"\",false]" )", {R"({"rx":0.0,"ry":1.0,"y":0.0,"debug":"","playing":false})", std::nullopt}},
        {R"({"rx":0,"ry":0,"y":0,"playing":false,"debug":"err:TypeError"})",
         {R"({"rx":0.0,"ry":0.0,"y":0.0,"debug":"err:TypeError","playing":false})", std::nullopt}},
        {"null", kNull},
        {R"({"rx":null,"ry":0,"playing":false})", kNull},
        {R"("null")", kNull},
        {R"("{\"rx\":0}" x)", kNull},
        {"", kNull},
    };
    for (const auto& c : cases) {
        PendingProbe probe(desktop);
        EXPECT_EQ(desktop.browser.last_script, browser::browser_probe_script());
        take_callback()(c.page);
        EXPECT_EQ(probe.answer(), c.reply) << c.page;
        EXPECT_EQ(probe.reply->answers, 1);
    }
}

TEST_F(ProbeFixture, TheFirstOfAnswerDeadlineAndDroppedCallbackDecides) {
    const std::string record = R"({"rx":0.5,"ry":0.5,"playing":false})";
    {
        PendingProbe probe(desktop);
        auto callback = take_callback();
        EXPECT_EQ(probe.reply->answers, 0);
        callback(record);
        // Neither a second result nor the deadline may answer again. The record had no y or debug,
        // so these come out as 0.0 and an empty string.
        callback(R"({"rx":1,"ry":1,"playing":true})");
        desktop.browser.fire_timers();
        EXPECT_EQ(probe.answer().value, R"({"rx":0.5,"ry":0.5,"y":0.0,"debug":"","playing":false})");
        EXPECT_EQ(probe.reply->answers, 1);
    }
    {
        PendingProbe late(desktop);
        auto late_callback = take_callback();
        PendingProbe next(desktop);
        auto next_callback = take_callback();
        // Each probe sets its own deadline, and the one from the block above is gone once fired.
        ASSERT_EQ(desktop.browser.timers.size(), 2u);
        EXPECT_EQ(desktop.browser.timers[0].first, std::chrono::milliseconds(1200));
        desktop.browser.fire_timers();
        EXPECT_EQ(late.answer(), kNull);
        EXPECT_EQ(next.answer(), kNull);
        late_callback(record);
        next_callback(record);
        EXPECT_EQ(late.reply->answers, 1);
        EXPECT_EQ(next.reply->answers, 1);
    }
    {
        PendingProbe first(desktop);
        PendingProbe second(desktop);
        auto second_callback = take_callback();
        // Destroys the first probe's callback uncalled, which must settle it at once. The second
        // callback was moved out before and still works.
        desktop.browser.pending_results.clear();
        EXPECT_EQ(first.answer(), kNull);
        EXPECT_EQ(second.reply->answers, 0);
        second_callback(record);
        EXPECT_EQ(second.reply->answers, 1);
    }
}

TEST_F(ProbeFixture, ARefusedEvaluationGivesTheViewsTextAndAMissingViewNullAtOnce) {
    desktop.browser.failures["evaluate"] = "view is gone";
    PendingProbe refused(desktop);
    EXPECT_EQ(refused.answer(), failure("view is gone"));
    EXPECT_EQ(refused.reply->answers, 1);
    desktop.browser.failures.clear();

    desktop.browser.log.clear();
    PendingProbe missing(desktop, "stage");
    EXPECT_EQ(missing.answer(), kNull);
    EXPECT_TRUE(desktop.browser.log.empty());
    // Nothing cleared the timers after the refused probe, so this shows that neither probe left a
    // deadline behind.
    EXPECT_TRUE(desktop.browser.timers.empty());
}

}  // namespace
}  // namespace tarvelo::testing
