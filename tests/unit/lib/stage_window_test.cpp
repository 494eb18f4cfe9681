#include "lib/stage/stage_window.hpp"

#include <gtest/gtest.h>

#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using namespace testing;

TEST(StageWindow, IsCreatedOnceWithItsSettingsAndOnlyShownAgain) {
    FakeDesktop desktop;
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").value, "null");
    EXPECT_EQ(call(desktop, "open_stage_window", "{}", kStagePage).value, "null");
    ASSERT_EQ(desktop.created.size(), 1u);
    const auto& spec = desktop.created[0];
    EXPECT_EQ(spec.label, "stage");
    EXPECT_EQ(spec.page, "index.html?stage=1");
    EXPECT_EQ(spec.title, "Tarvelo — Сцена");
    EXPECT_EQ(spec.width, 1920);
    EXPECT_EQ(spec.height, 1080);
    EXPECT_TRUE(spec.resizable);
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"show stage", "focus stage", "show stage", "focus stage"}));
    EXPECT_EQ(call(desktop, "is_stage_open", "{}").value, "true");
}

TEST(StageWindow, EveryDestructionTellsThePagesOnceAndALaterOpenMakesAFreshWindow) {
    FakeDesktop desktop;
    call(desktop, "open_stage_window", "{}");
    EXPECT_EQ(call(desktop, "close_stage_window", "{}", kStagePage).value, "null");
    EXPECT_EQ(desktop.calls.back(), "close stage");
    EXPECT_TRUE(desktop.events.empty()) << "the close request answers before the window is gone";
    desktop.destroy_window("stage");
    EXPECT_EQ(desktop.events, (std::vector<std::pair<std::string, std::string>>{{"stage-closed", "null"}}));
    EXPECT_EQ(call(desktop, "is_stage_open", "{}").value, "false");

    call(desktop, "open_stage_window", "{}");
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
    desktop.dead_pages.insert("stage");
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").value, "null");
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"reload stage", "show stage", "focus stage"}));
    EXPECT_EQ(desktop.created.size(), 1u);
}

TEST(StageWindow, TheConsoleMayReloadAHungStageWhileAnyCloseLeavesNothingToReload) {
    FakeDesktop desktop;
    EXPECT_EQ(call(desktop, "reload_stage_window", "{}").value, "null");
    EXPECT_TRUE(desktop.calls.empty());
    call(desktop, "open_stage_window", "{}");
    desktop.calls.clear();
    EXPECT_EQ(call(desktop, "reload_stage_window", "{}").value, "null");
    EXPECT_EQ(desktop.calls, (std::vector<std::string>{"reload stage"}));
}

TEST(StageWindow, ClosingWithoutAStageDoesNothing) {
    FakeDesktop desktop;
    EXPECT_EQ(call(desktop, "close_stage_window", "{}").value, "null");
    EXPECT_TRUE(desktop.calls.empty());
}

TEST(StageWindow, AWindowThatCannotBeBuiltIsReportedWithTheDesktopsText) {
    FakeDesktop desktop;
    desktop.create_error = "нет дисплея";
    EXPECT_EQ(call(desktop, "open_stage_window", "{}").error, "Не удалось открыть окно сцены: нет дисплея");
    EXPECT_TRUE(desktop.calls.empty());
}

}  // namespace
}  // namespace tarvelo
