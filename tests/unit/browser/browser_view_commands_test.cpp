/*
 * Drives the commands that act on an open browser view and compares their answers and the fake
 * browser's log of operations. Log entries name the view by its parent, browser-operator or
 * browser-stage. Failures planted by operation name show that the view's error text becomes the
 * command's answer. The navigation filter is called directly, and the new-window callback is taken
 * from the view's spec.
 */
#include <gtest/gtest.h>

#include "browser/browser_view_setup.hpp"
#include "browser_test_support.hpp"

namespace tarvelo::testing {
namespace {

Json stage(Json args) {
    args["parent"] = "stage";
    return args;
}

TEST_F(BrowserFixture, BoundsClampAndPlaceEvenTheStageViewExactlyWhereAsked) {
    open("operator", "localhost");
    open("stage", "localhost");
    const struct {
        Json args;
        Log log;
    } cases[] = {
        {{{"parent", "operator"}, {"x", -10}, {"y", 5}, {"width", 0}, {"height", 0.5}},
         {"position browser-operator 0 5", "size browser-operator 1 1"}},
        {{{"parent", "stage"}, {"x", 100}, {"y", 50}, {"width", 640}, {"height", 360}},
         {"position browser-stage 100 50", "size browser-stage 640 360"}},
        {{{"parent", "operator"}, {"x", 12.25}, {"y", 1e300}, {"width", 1.5}, {"height", 2}},
         {"position browser-operator 12.25 " + std::to_string(1e300).substr(0, std::to_string(1e300).find('.')),
          "size browser-operator 1.5 2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log_after([&] { EXPECT_EQ(call(desktop, "browser_bounds", c.args), kNull); }), c.log);
    }
    // The log records the attempt even though it fails. Position is set before size, and its
    // failure ends the command with the size untouched.
    desktop.browser.failures["position"] = "refused";
    EXPECT_EQ(log_after([&] { EXPECT_EQ(call(desktop, "browser_bounds", cases[0].args), failure("refused")); }),
              (Log{"position browser-operator 0 5"}));
}

TEST_F(BrowserFixture, VisibilityAndClosingActOnTheViewAndPassFailuresOn) {
    open("operator", "localhost");
    EXPECT_EQ(call(desktop, "browser_visible", {{"parent", "operator"}, {"visible", false}}), kNull);
    EXPECT_FALSE(desktop.browser.views.at("browser-operator").visible);
    EXPECT_EQ(
        call(desktop, "browser_bounds", {{"parent", "operator"}, {"x", 1}, {"y", 1}, {"width", 9}, {"height", 9}}),
        kNull);
    // Moving a hidden view must not show it again.
    EXPECT_FALSE(desktop.browser.views.at("browser-operator").visible);
    EXPECT_EQ(call(desktop, "browser_visible", {{"parent", "operator"}, {"visible", true}}), kNull);
    EXPECT_TRUE(desktop.browser.views.at("browser-operator").visible);

    desktop.browser.failures["close"] = "busy";
    EXPECT_EQ(call(desktop, "browser_close", {{"parent", "operator"}}), failure("busy"));
    desktop.browser.failures.clear();
    EXPECT_EQ(call(desktop, "browser_close", {{"parent", "operator"}}), kNull);
    // Closing a parent that has no view left is no error, so a page may repeat the call.
    EXPECT_EQ(call(desktop, "browser_close", {{"parent", "operator"}}), kNull);
    EXPECT_EQ(log_after([&] { open("operator", "localhost"); }),
              (Log{"create browser-operator in operator at https://localhost/"}));
}

TEST_F(BrowserFixture, UrlAnswersTheParsedAddressOrNull) {
    open("operator", "localhost");
    auto& view = desktop.browser.views.at("browser-operator");
    const struct {
        std::optional<std::string> shown;
        Answer answer;
    } cases[] = {
        {"HTTPS://Localhost:443", {"\"https://localhost/\"", std::nullopt}},
        {"about:blank", {"\"about:blank\"", std::nullopt}},
        {"not an address", kNull},
        {std::nullopt, kNull},
    };
    for (const auto& c : cases) {
        view.address = c.shown;
        EXPECT_EQ(call(desktop, "browser_url", {{"parent", "operator"}}), c.answer);
    }
}

// The opened address and the requested one are the same, yet a load must be logged, so the command
// can't skip it by comparing addresses.
TEST_F(BrowserFixture, NavigateLoadsTheNormalisedAddressEvenWhenItIsShownAlready) {
    open("operator", "localhost:3000");
    const Json args = {{"parent", "operator"}, {"url", "localhost:3000"}};
    EXPECT_EQ(log_after([&] { EXPECT_EQ(call(desktop, "browser_navigate", args), kNull); }),
              (Log{"load browser-operator https://localhost:3000/"}));
    desktop.browser.failures["load"] = "refused";
    EXPECT_EQ(call(desktop, "browser_navigate", args), failure("refused"));
}

TEST_F(BrowserFixture, ActionsRunThePagesOwnHistoryAndTheViewsReload) {
    open("operator", "localhost");
    const std::pair<std::string, std::string> actions[] = {
        {"back", "evaluate browser-operator history.back()"},
        {"forward", "evaluate browser-operator history.forward()"},
        // The view's own reload: a script's reload in an error page or a stand-in stays on that page.
        {"reload", "reload browser-operator"},
        {"stop", "evaluate browser-operator window.stop()"},
    };
    for (const auto& [action, done] : actions) {
        // A plain reference: clang before 16 cannot capture a structured binding, and clang-tidy is clang 14.
        const std::string& name = action;
        EXPECT_EQ(log_after([&] {
                      EXPECT_EQ(call(desktop, "browser_action", {{"parent", "operator"}, {"action", name}}), kNull);
                  }),
                  (Log{done}));
    }
    desktop.browser.failures["evaluate"] = "gone";
    EXPECT_EQ(call(desktop, "browser_action", {{"parent", "operator"}, {"action", "back"}}), failure("gone"));
    // Planted separately, since reload goes through its own view operation and not through
    // evaluate.
    desktop.browser.failures["reload"] = "gone";
    EXPECT_EQ(call(desktop, "browser_action", {{"parent", "operator"}, {"action", "reload"}}), failure("gone"));
}

TEST_F(BrowserFixture, AudioAndScrollWriteClampedNumbersInShortestPlainForm) {
    open("stage", "localhost");
    const struct {
        std::string_view command;
        Json args;
        std::vector<std::string> fragments;
    } cases[] = {
        {"browser_audio",
         {{"volume", 1.5}, {"muted", true}},
         {"{ volume: 1, muted: true }", ".volume = 1; ", ".muted = true;"}},
        {"browser_audio", {{"volume", -0.2}, {"muted", false}}, {"{ volume: 0, muted: false }", ".volume = 0; "}},
        {"browser_audio", {{"volume", 0.35}, {"muted", false}}, {"volume: 0.35,", ".volume = 0.35; "}},
        {"browser_audio", {{"volume", 1.0 / 3}, {"muted", false}}, {"volume: 0.3333333333333333,"}},
        {"browser_audio", {{"volume", 1e-7}, {"muted", false}}, {"volume: 0.0000001,"}},
        {"browser_scroll_set", {{"rx", 0}, {"ry", 1}}, {"my * 1,", "mx * 0;"}},
        {"browser_scroll_set", {{"rx", -1}, {"ry", 2}}, {"my * 1,", "mx * 0;"}},
        {"browser_scroll_set", {{"rx", 0.5}, {"ry", 0.25}}, {"my * 0.25,", "mx * 0.5;"}},
    };
    for (const auto& c : cases) {
        const Log log = log_after([&] { EXPECT_EQ(call(desktop, c.command, stage(c.args)), kNull); });
        // One command must run one script; stopping on another count also keeps log[0] below
        // valid.
        ASSERT_EQ(log.size(), 1u) << c.args.dump();
        for (const auto& fragment : c.fragments) {
            EXPECT_NE(log[0].find(fragment), std::string::npos) << fragment << " in " << log[0];
        }
    }
    desktop.browser.failures["evaluate"] = "gone";
    EXPECT_EQ(call(desktop, "browser_audio", stage({{"volume", 1}, {"muted", true}})), failure("gone"));
    EXPECT_EQ(call(desktop, "browser_scroll_set", stage({{"rx", 1}, {"ry", 1}})), failure("gone"));
}

TEST(BrowserViewSetup, TheFilterAdmitsOnlyOrdinaryWebPages) {
    for (std::string_view address : {"http://a/", "https://a/", "about:blank", "data:text/html,x"}) {
        EXPECT_TRUE(browser::navigation_filter(address)) << address;
    }
    // httpx shows that the whole scheme counts, not its first letters. A blob address is refused
    // even though an https origin follows its scheme.
    for (std::string_view address : {"file:///etc/passwd", "ftp://a/", "mailto:a@b", "blob:https://a/1",
                                     "tvpk://localhost/", "tarvelo://localhost/", "javascript:1", "httpx://a/", ""}) {
        EXPECT_FALSE(browser::navigation_filter(address)) << address;
    }
}

// The requested page opens in the view that asked for it. about:blank and data: pass the
// navigation filter but are not loaded here, so this callback has a narrower rule than the filter.
TEST_F(BrowserFixture, NewWindowsLoadWebAddressesIntoTheRequestingViewOnly) {
    open("operator", "localhost");
    open("stage", "localhost");
    const auto& stage_spec = desktop.browser.views.at("browser-stage").spec;
    EXPECT_EQ(log_after([&] {
                  stage_spec.on_new_window("https://example.com/x");
                  stage_spec.on_new_window("about:blank");
                  stage_spec.on_new_window("data:text/html,x");
                  stage_spec.on_new_window("mailto:a@b");
              }),
              (Log{"load browser-stage https://example.com/x"}));
    // Copied out of the spec, since the reference may not outlive the destroyed view.
    auto on_new_window = stage_spec.on_new_window;
    desktop.browser.destroy("browser-stage");
    // A late request finds its view gone and must load nothing, not even into the operator view
    // that is still open.
    EXPECT_EQ(log_after([&] { on_new_window("https://example.com/"); }), Log{});
}

}  // namespace
}  // namespace tarvelo::testing
