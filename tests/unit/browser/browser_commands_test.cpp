/*
 * Runs the browser commands against a fake desktop, which records each view operation in a log and
 * can be told to fail at a named step. The tests compare both the answer and the log, so they fix
 * the order of checks and operations as well as the result. Arguments are checked first, then the
 * caller, then the parent, then the command's own values, and only then is a view looked up or
 * touched.
 */
#include <gtest/gtest.h>

#include "browser/browser_scripts.hpp"
#include "browser_test_support.hpp"
#include "lib/dispatch/call_errors.hpp"

namespace tarvelo::testing {
namespace {

struct Row {
    std::string_view name;
    Json args;  // well formed, for parent "operator"
};

// The first row must stay browser_open, since a later test takes its arguments by index. The tests
// that loop over the rows cover a new command once it has a row here.
const std::vector<Row>& every_command() {
    static const std::vector<Row> rows = {
        {"browser_open",
         {{"parent", "operator"}, {"url", "localhost"}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}},
        {"browser_probe", {{"parent", "operator"}}},
        {"browser_close", {{"parent", "operator"}}},
        {"browser_url", {{"parent", "operator"}}},
        {"browser_action", {{"parent", "operator"}, {"action", "reload"}}},
        {"browser_navigate", {{"parent", "operator"}, {"url", "localhost"}}},
        {"browser_visible", {{"parent", "operator"}, {"visible", true}}},
        {"browser_bounds", {{"parent", "operator"}, {"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}},
        {"browser_audio", {{"parent", "operator"}, {"volume", 0.5}, {"muted", false}}},
        {"browser_scroll_set", {{"parent", "operator"}, {"rx", 0.5}, {"ry", 0.5}}},
    };
    return rows;
}

// Works on its own copy of the arguments, so the shared rows stay as they are; the key is added or
// replaced.
Json with(Json args, std::string_view key, Json value) {
    args[std::string(key)] = std::move(value);
    return args;
}

TEST(BrowserCommands, ArgumentsComeFirstThenTheCallerThenTheParent) {
    for (const auto& row : every_command()) {
        SCOPED_TRACE(row.name);
        FakeDesktop desktop;
        Json without_parent = row.args;
        without_parent.erase("parent");
        // The caller "stage" would itself be refused, so getting the argument error shows that
        // arguments are checked before the caller.
        EXPECT_EQ(call(desktop, row.name, without_parent, "stage"),
                  failure(call_errors::invalid_argument(row.name, "parent")));
        for (const auto& [key, value] : row.args.items()) {
            if (key == "parent") continue;
            // A string is swapped for a number and anything else for a string, so the value always
            // has the wrong type.
            const Json mistyped = value.is_string() ? Json(7) : Json("7");
            EXPECT_EQ(call(desktop, row.name, with(row.args, key, mistyped), "stage"),
                      failure(call_errors::invalid_argument(row.name, key)));
        }
        for (std::string caller : {"stage", "browser-operator", "Operator", ""}) {
            // The parent is unknown as well, so the access error shows that the caller is judged
            // before the parent.
            EXPECT_EQ(call(desktop, row.name, with(row.args, "parent", "nowhere"), caller),
                      failure(std::string(kAccess)));
        }
        // Parent names must match exactly; neither case nor surrounding spaces are forgiven.
        for (std::string parent : {"Stage", "OPERATOR", " stage", "operator ", ""}) {
            EXPECT_EQ(call(desktop, row.name, with(row.args, "parent", parent)),
                      failure("Неизвестное окно для браузера: " + parent));
        }
        EXPECT_TRUE(desktop.browser.log.empty());
    }
}

TEST(BrowserCommands, WithoutAViewEveryCommandButOpenAnswersNullAndTouchesNothing) {
    for (const auto& row : every_command()) {
        // browser_open is left out because it creates the view that the others look for.
        if (row.name == "browser_open") continue;
        SCOPED_TRACE(row.name);
        FakeDesktop desktop;
        desktop.windows["stage"] = nullptr;
        EXPECT_EQ(call(desktop, row.name, with(row.args, "parent", "stage")), kNull);
        EXPECT_TRUE(desktop.browser.log.empty());
        EXPECT_TRUE(desktop.browser.views.empty());
    }
}

TEST(BrowserCommands, OwnArgumentChecksFailBeforeTheLookupButAfterTheParent) {
    FakeDesktop desktop;
    const Json open = every_command()[0].args;
    // The default address is one that is refused, so a call that also names a wrong parent shows
    // which check comes first.
    const Json navigate = {{"parent", "stage"}, {"url", "about:blank"}};
    EXPECT_EQ(call(desktop, "browser_open", with(with(open, "parent", "Stage"), "url", "")),
              failure("Неизвестное окно для браузера: Stage"));
    EXPECT_EQ(call(desktop, "browser_navigate", with(navigate, "parent", "x")),
              failure("Неизвестное окно для браузера: x"));
    EXPECT_EQ(call(desktop, "browser_open", with(open, "url", " ")), failure("Пустой адрес"));
    // No view exists here, and a well-formed navigate would answer null. The error therefore shows
    // that the address is checked before the lookup.
    EXPECT_EQ(call(desktop, "browser_navigate", navigate), failure("Некорректный адрес: invalid port number"));
    EXPECT_EQ(call(desktop, "browser_navigate", with(navigate, "url", "file:///etc/passwd")),
              failure("Схема «file» не поддерживается браузером"));
    for (std::string action : {"Back", "RELOAD", " back", ""}) {
        EXPECT_EQ(call(desktop, "browser_action", {{"parent", "stage"}, {"action", action}}),
                  failure("Неизвестное действие браузера: " + action));
    }
    EXPECT_EQ(call(desktop, "browser_action", {{"parent", "nowhere"}, {"action", "nothing"}}),
              failure("Неизвестное окно для браузера: nowhere"));
    EXPECT_TRUE(desktop.browser.log.empty());
}

TEST_F(BrowserFixture, OpenCreatesTheOperatorViewAtTheClampedRectangle) {
    // Negative positions are raised to 0, and sizes below 1 are raised to 1.
    EXPECT_EQ(open("operator", "localhost:3000", -20, -5, 0, -1), kNull);
    const auto& view = desktop.browser.views.at("browser-operator");
    EXPECT_EQ(desktop.browser.log, (Log{"create browser-operator in operator at https://localhost:3000/"}));
    EXPECT_EQ((std::vector<double>{view.x, view.y, view.width, view.height}), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_FALSE(view.spec.follow_window_size);
    EXPECT_EQ(view.spec.init_script, browser::audio_init_script());
}

TEST_F(BrowserFixture, OpenReusesAViewAndNavigatesOnlyWhenTheAddressDiffers) {
    open("operator", "localhost");
    // " localhost " normalises to the address the view already has, so nothing is loaded and the
    // page keeps its state. The height 0.5 is raised to 1.
    EXPECT_EQ(log_after([&] { EXPECT_EQ(open("operator", " localhost ", -20, -5, 0, 0.5), kNull); }),
              (Log{"position browser-operator 0 0", "size browser-operator 1 1", "show browser-operator"}));
    // Stands for a page that has moved on by itself: the comparison is with the view's present
    // address, not with the one last asked for.
    desktop.browser.views.at("browser-operator").address = "https://localhost/next";
    EXPECT_EQ(log_after([&] { open("operator", "localhost"); }),
              (Log{"load browser-operator https://localhost/", "position browser-operator 10 20",
                   "size browser-operator 300 200", "show browser-operator"}));
    // A view that cannot tell its address counts as being elsewhere, so the page is loaded.
    desktop.browser.views.at("browser-operator").address = std::nullopt;
    EXPECT_EQ(log_after([&] { open("operator", "localhost"); }).front(), "load browser-operator https://localhost/");
}

TEST_F(BrowserFixture, OpenCoversTheWholeStageWindowWhateverTheRectangle) {
    EXPECT_EQ(open("stage", "example.com", 100, 50, 640, 360), kNull);
    const auto& view = desktop.browser.views.at("browser-stage");
    // The size is that of the fake stage window; the rectangle in the call is ignored.
    EXPECT_EQ((std::vector<double>{view.x, view.y, view.width, view.height}), (std::vector<double>{0, 0, 1536, 864}));
    EXPECT_TRUE(view.spec.follow_window_size);
    EXPECT_EQ(log_after([&] { open("stage", "example.com", 100, 50, 640, 360); }),
              (Log{"position browser-stage 0 0", "size browser-stage 1536 864", "show browser-stage"}));
}

TEST_F(BrowserFixture, OpenReportsEachFailureWithItsOwnText) {
    // A failed creation gets a text of its own for each parent, while the other failures pass on
    // "boom" unchanged. Each log ends with the step that failed, so nothing after it may run.
    // Reading the window size is not logged: for a new stage view it fails before creation and
    // leaves the log empty, for an existing one it comes after the load.
    const struct {
        std::string parent;
        bool existing;
        std::string failing;
        std::string expected;
        Log log;
    } cases[] = {
        {"operator",
         false,
         "create",
         "Не удалось открыть браузер: boom",
         {"create browser-operator in operator at https://a/"}},
        {"stage",
         false,
         "create",
         "Не удалось открыть браузер на сцене: boom",
         {"create browser-stage in stage at https://a/"}},
        {"stage", false, "window_size", "boom", {}},
        {"operator", true, "load", "boom", {"load browser-operator https://a/"}},
        {"operator", true, "position", "boom", {"load browser-operator https://a/", "position browser-operator 10 20"}},
        {"operator",
         true,
         "size",
         "boom",
         {"load browser-operator https://a/", "position browser-operator 10 20", "size browser-operator 300 200"}},
        {"operator",
         true,
         "visible",
         "boom",
         {"load browser-operator https://a/", "position browser-operator 10 20", "size browser-operator 300 200",
          "show browser-operator"}},
        {"stage", true, "window_size", "boom", {"load browser-stage https://a/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing + " " + c.parent);
        // A fresh world for each case keeps a planted failure or a view from reaching the next
        // one.
        BrowserWorld fixture;
        // Opened at another address, so that the second open has to begin with a load.
        if (c.existing) fixture.open(c.parent, "b");
        fixture.desktop.browser.failures[c.failing] = "boom";
        EXPECT_EQ(fixture.log_after([&] { EXPECT_EQ(fixture.open(c.parent, "a"), failure(c.expected)); }), c.log);
    }
}

TEST_F(BrowserFixture, AfterTheStageWindowClosesItsBrowserIsGone) {
    open("stage", "example.com");
    desktop.browser.destroy("browser-stage");
    desktop.destroy_window("stage");
    // With the view gone the other commands answer null, as if it had never been opened; open
    // alone needs the window and reports that it is missing.
    for (const auto& row : every_command()) {
        if (row.name == "browser_open") continue;
        EXPECT_EQ(call(desktop, row.name, with(row.args, "parent", "stage")), kNull) << row.name;
    }
    EXPECT_EQ(log_after([&] { EXPECT_EQ(open("stage", "example.com"), failure("Окно «stage» не найдено")); }), Log{});
}

TEST_F(BrowserFixture, OpenPlacesAnExistingStageViewOnlyInsideTheStageWindow) {
    open("stage", "example.com");
    // Only the window goes and the view stays, unlike in the test above. The address is unchanged,
    // so no load is due, and the missing window must stop the call before the view is moved or
    // shown.
    desktop.windows.erase("stage");
    EXPECT_EQ(log_after([&] { EXPECT_EQ(open("stage", "example.com"), failure("Окно «stage» не найдено")); }), Log{});
}

}  // namespace
}  // namespace tarvelo::testing
