/*
 * Checks what a browser view does when its page's process ends. The test calls on_process_ended
 * from the spec of each opened view, with the kind of end and whether a reload follows. It then
 * compares the returned page and the one event sent to the app's pages.
 */
#include "browser/process_end.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json.hpp"
#include "browser/browser_test_support.hpp"
#include "browser/load_failure.hpp"

namespace tarvelo::testing {
namespace {

using platform::PageEnd;

TEST_F(BrowserFixture, AViewWhosePageDiesTellsThePagesAndStandsInOnlyOnceItIsLeft) {
    ASSERT_EQ(open("operator", "https://a.example/"), kNull);
    ASSERT_EQ(open("stage", "https://a.example/"), kNull);
    const auto& operator_view = desktop.browser.views.at("browser-operator").spec;
    const auto& stage_view = desktop.browser.views.at("browser-stage").spec;
    const struct {
        const platform::BrowserViewSpec& view;
        PageEnd end;
        bool reloading;
        std::string parent;
        std::string message;
        std::string stand_in;
    } cases[] = {
        {operator_view, PageEnd::crashed, true, "operator", "Страница аварийно завершилась — загружаем её снова", ""},
        {stage_view, PageEnd::out_of_memory, true, "stage", "Страница превысила лимит памяти — загружаем её снова", ""},
        {operator_view, PageEnd::crashed, false, "operator",
         "Страница аварийно завершилась сразу после нескольких загрузок — автоматическая перезагрузка остановлена. "
         "Нажмите «Обновить»",
         "operator page"},
        {stage_view, PageEnd::crashed, false, "stage",
         "Страница аварийно завершилась сразу после нескольких загрузок — автоматическая перезагрузка остановлена, "
         "зрители видят тёмный экран. Выключите и снова включите «В сцену»",
         std::string(browser::audience_failure_page())},
    };
    for (const auto& c : cases) {
        desktop.events.clear();
        ASSERT_TRUE(c.view.on_process_ended);
        const std::string page = c.view.on_process_ended(c.end, c.reloading);
        // The words operator page are a marker in the table, not expected text: such a row looks
        // for the heading and message inside a larger page.
        if (c.stand_in == "operator page") {
            // The operator reads what happened where the page was.
            EXPECT_NE(page.find("<h1>Страница остановлена</h1><p>" + c.message + "</p>"), std::string::npos) << page;
        } else {
            EXPECT_EQ(page, c.stand_in) << c.message;
        }
        ASSERT_EQ(desktop.events.size(), 1u);
        EXPECT_EQ(desktop.events[0].first, "browser-process-ended");
        EXPECT_EQ(Json::parse(desktop.events[0].second), (Json{{"parent", c.parent},
                                                               {"reason", platform::page_end_name(c.end)},
                                                               {"reloading", c.reloading},
                                                               {"message", c.message}}));
    }
}

}  // namespace
}  // namespace tarvelo::testing
