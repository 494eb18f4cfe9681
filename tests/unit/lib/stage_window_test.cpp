/*
 * Tests the commands that open, close, reload and query the stage window, and the one that ends a
 * hung stage page. A fake desktop stands in for the window system: it records created windows, the
 * calls made on them and the events sent to pages, and it can be told that a page is dead, hung or
 * cannot be built. Tests compare the whole list of calls where order matters, and standard error
 * where the program's log has to tell similar cases apart.
 */
#include "lib/stage/stage_window.hpp"

#include <gtest/gtest.h>

#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using namespace testing;

TEST(StageWindow, IsCreatedOnceWithItsSettingsAndOnlyShownAgain) {
    FakeDesktop desktop;
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").value, "null");
    // The second request comes from the stage page itself and is accepted like the operator's.
    EXPECT_EQ(call(desktop, "open_stage_window", "{}", kStagePage).value, "null");
    // An assertion that stops the test, since the next line takes a reference to the first
    // element.
    ASSERT_EQ(desktop.created.size(), 1u);
    const auto& spec = desktop.created[0];
    EXPECT_EQ(spec.label, "stage");
    EXPECT_EQ(spec.page, "index.html?stage=1");
    EXPECT_EQ(spec.title, "Tarvelo — Сцена");
    EXPECT_EQ(spec.width, 1920);
    EXPECT_EQ(spec.height, 1080);
    EXPECT_TRUE(spec.resizable);
    // Both requests end in show and focus, in that order; the second one finds the window and adds
    // no creation.
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"show stage", "focus stage", "show stage", "focus stage"}));
    EXPECT_EQ(call(desktop, "is_stage_open", "{}").value, "true");
}

TEST(StageWindow, EveryDestructionTellsThePagesOnceAndALaterOpenMakesAFreshWindow) {
    FakeDesktop desktop;
    call(desktop, "open_stage_window", "{}");
    EXPECT_EQ(call(desktop, "close_stage_window", "{}", kStagePage).value, "null");
    EXPECT_EQ(desktop.calls.back(), "close stage");
    EXPECT_TRUE(desktop.events.empty()) << "the close request answers before the window is gone";
    // Closing is in two steps: the command asks, and the window is gone when the desktop reports
    // its destruction. The pages are told at the second step, so a window closed by other means is
    // announced in the same way.
    desktop.destroy_window("stage");
    EXPECT_EQ(desktop.events, (std::vector<std::pair<std::string, std::string>>{{"stage-closed", "null"}}));
    EXPECT_EQ(call(desktop, "is_stage_open", "{}").value, "false");

    call(desktop, "open_stage_window", "{}");
    // The destroyed window is not shown again: a second one is created, and its end adds a second
    // event.
    EXPECT_EQ(desktop.created.size(), 2u);
    desktop.destroy_window("stage");  // the window manager's close button
    EXPECT_EQ(desktop.events.size(), 2u);
    EXPECT_EQ(desktop.events.back().first, "stage-closed");
}

TEST(StageWindow, AskingForAStageWhosePageDiedLoadsThePageAgain) {
    FakeDesktop desktop;
    call(desktop, "open_stage_window", "{}");
    desktop.calls.clear();
    call(desktop, "open_stage_window", "{}");
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"show stage", "focus stage"})) << "a live page is kept";

    desktop.calls.clear();
    // The window still exists but its page does not. The reload has to come before show and focus,
    // and the window itself is kept, so the count of created windows stays at one.
    desktop.dead_pages.insert("stage");
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").value, "null");
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"reload stage", "show stage", "focus stage"}));
    EXPECT_EQ(desktop.created.size(), 1u);
}

TEST(StageWindow, TheConsoleMayReloadAHungStageWhileAnyCloseLeavesNothingToReload) {
    FakeDesktop desktop;
    // Without a stage the request is answered as a success and no call reaches the desktop.
    EXPECT_EQ(call(desktop, "reload_stage_window", "{}").value, "null");
    EXPECT_TRUE(desktop.calls.empty());
    call(desktop, "open_stage_window", "{}");
    desktop.calls.clear();
    EXPECT_EQ(call(desktop, "reload_stage_window", "{}").value, "null");
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"reload stage"}));
}

// The program's log tells an end of the stage page apart from a load of a page already gone.
TEST(StageWindow, TheLogSaysAProcessWasEndedOnlyWhenOneWas) {
    FakeDesktop desktop;
    // Opened before the capture starts, so the captured text holds the lines of the reload alone.
    call(desktop, "open_stage_window", "{}");
    ::testing::internal::CaptureStderr();
    call(desktop, "reload_stage_window", "{}");
    // Reading the text also ends the capture, and a new one may start only after that. The leading
    // :: is needed because inside tarvelo a plain testing names the program's own namespace.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tarvelo: the stage page's web process was ended at the console's request (asked by the operator); "
              "loading it again\n");
    // The same command now takes the other branch: with the process already gone, the log must not
    // claim that it was ended.
    desktop.dead_pages.insert("stage");
    ::testing::internal::CaptureStderr();
    call(desktop, "reload_stage_window", "{}");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tarvelo: the stage page was loaded again at the console's request; its web process had already ended\n");
}

TEST(StageWindow, ASilentStagePageIsEndedOnlyAsTheDesktopJudgesIt) {
    using platform::HungPageEnd;
    // The desktop's verdict decides both the answer and the log line. A busy page is left alone
    // without a word in the log, while the unknown and spent verdicts are logged as left to the
    // operator.
    const struct {
        HungPageEnd end;
        const char* answer;
        const char* log;
    } cases[] = {
        {HungPageEnd::ended, R"({"outcome":"ended"})",
         "tarvelo: the stage page's web process was ended at the console's request (its main thread had stopped); "
         "loading it again\n"},
        {HungPageEnd::busy, R"({"outcome":"busy"})", ""},
        {HungPageEnd::unknown, R"({"outcome":"unknown"})",
         "tarvelo: the stage page is silent and its web process is not known; whether it hangs is left to the "
         "operator\n"},
        {HungPageEnd::spent, R"({"outcome":"spent"})",
         "tarvelo: the stage page has stopped again; it was ended too often lately, so it is left to the operator\n"},
    };
    for (const auto& c : cases) {
        // A fresh desktop for each verdict, so that neither the window nor the recorded calls
        // carry over.
        FakeDesktop desktop;
        call(desktop, "open_stage_window", "{}");
        desktop.hung_page = c.end;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(call(desktop, "end_hung_stage_page", "{}").value, c.answer);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(desktop.calls.back(), "end hung stage");
    }
    // With no stage open the answer is "closed", an outcome outside the table above. The stage
    // page itself is refused even then, so the caller is checked before the window.
    FakeDesktop closed;
    EXPECT_EQ(call(closed, "end_hung_stage_page", "{}").value, R"({"outcome":"closed"})");
    EXPECT_EQ(call(closed, "end_hung_stage_page", "{}", kStagePage).error,
              "Доступ запрещён: операция доступна только окну оператора");
}

TEST(StageWindow, ClosingWithoutAStageDoesNothing) {
    FakeDesktop desktop;
    // A close with nothing open succeeds, so a page may ask without checking first.
    EXPECT_EQ(call(desktop, "close_stage_window", "{}").value, "null");
    EXPECT_TRUE(desktop.calls.empty());
}

TEST(StageWindow, AWindowThatCannotBeBuiltIsReportedWithTheDesktopsText) {
    FakeDesktop desktop;
    desktop.create_error = "нет дисплея";
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").error, "Не удалось открыть окно сцены: нет дисплея");
    // After a failed creation nothing may be shown or focused, as there is no window to do it on.
    EXPECT_TRUE(desktop.calls.empty());
}

}  // namespace
}  // namespace tarvelo
