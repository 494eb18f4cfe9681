/*
 * Checks what people are told when a browser view can't load an address: the Russian message for
 * each reason, the HTML page that carries it, and the event sent to the app's pages. The last test
 * joins these by calling the load-failure callback of each opened view, which returns the page to
 * show and emits the event on the way.
 */
#include "browser/load_failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json.hpp"
#include "base/unicode_text.hpp"
#include "browser/browser_test_support.hpp"

namespace tarvelo::testing {
namespace {

using platform::LoadFailure;

TEST(BrowserLoadFailure, EachReasonNamesTheAddressInRussian) {
    const struct {
        LoadFailure failure;
        std::string message;
    } cases[] = {
        {LoadFailure::not_found,
         "Сайт «https://nothing.invalid/» не найден — проверьте адрес и подключение к интернету"},
        {LoadFailure::unreachable,
         "Сайт «https://nothing.invalid/» не отвечает — проверьте адрес и подключение к интернету"},
        {LoadFailure::insecure, "Сайт «https://nothing.invalid/» не прошёл проверку защищённого соединения"},
        {LoadFailure::other, "Не удалось загрузить страницу «https://nothing.invalid/»"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browser::load_failure_message("https://nothing.invalid/", c.failure), c.message);
}

TEST(BrowserLoadFailure, ALongOrBrokenAddressIsCutAndMadeValidText) {
    const std::string long_address = "https://a.example/" + std::string(5000, 'x');
    const std::string cut = browser::load_failure_message(long_address, LoadFailure::other);
    // The cut counts bytes of the address, 200 of them, and the ellipsis marks it.
    EXPECT_EQ(cut, "Не удалось загрузить страницу «" + long_address.substr(0, 200) + "…»");
    // A multi-byte letter split by the cut and a stray byte both become replacement characters.
    const std::string split = "https://a.example/" + std::string(181, 'x') + "я\xff";
    // The prefix is 18 bytes and the filler 181, so the two-byte letter takes bytes 200 and 201
    // and the cut falls through its middle.
    EXPECT_TRUE(is_valid_utf8(browser::load_failure_message(split, LoadFailure::other)));
    // Nothing is cut at 19 bytes; the address simply ends in a lead byte with no continuation.
    EXPECT_TRUE(
        is_valid_utf8(browser::load_failure_message(std::string("https://a.example/\xc3", 19), LoadFailure::other)));
}

// An address may hold markup, so the page must escape it: the ampersand, angle brackets and both
// kinds of quotes become entities, each escaped once.
TEST(BrowserLoadFailure, ThePageShowsTheMessageAsTextNotMarkup) {
    const std::string page =
        browser::load_failure_page("Сайт «https://x.example/?q=<script>alert('&')</script>\"» не найден");
    EXPECT_NE(page.find("<html lang=\"ru\">"), std::string::npos);
    EXPECT_NE(page.find("Страница не открылась"), std::string::npos);
    EXPECT_NE(page.find("?q=&lt;script&gt;alert(&#39;&amp;&#39;)&lt;/script&gt;&quot;» не найден"), std::string::npos);
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

TEST_F(BrowserFixture, AViewThatFailsToLoadTellsThePagesAndShowsTheMessage) {
    ASSERT_EQ(open("operator", "nothing.invalid"), kNull);
    ASSERT_EQ(open("stage", "https://b.example/"), kNull);
    // Opening may have sent events of its own, and the checks below count from zero.
    desktop.events.clear();
    const auto& operator_view = desktop.browser.views.at("browser-operator").spec;
    const auto& stage_view = desktop.browser.views.at("browser-stage").spec;
    const std::string page = operator_view.on_load_failed("https://nothing.invalid/", LoadFailure::not_found);
    const std::string stage_page = stage_view.on_load_failed("https://b.example/\xff", LoadFailure::unreachable);
    // The stage view shows a page built from neither address nor reason; the address travels in
    // the event.
    EXPECT_EQ(stage_page, browser::audience_failure_page());
    EXPECT_EQ(page, browser::load_failure_page(
                        browser::load_failure_message("https://nothing.invalid/", LoadFailure::not_found)));
    ASSERT_EQ(desktop.events.size(), 2u);
    EXPECT_EQ(desktop.events[0].first, "browser-load-failed");
    EXPECT_EQ(
        Json::parse(desktop.events[0].second),
        (Json{{"parent", "operator"},
              {"address", "https://nothing.invalid/"},
              {"message", "Сайт «https://nothing.invalid/» не найден — проверьте адрес и подключение к интернету"}}));
    EXPECT_EQ(Json::parse(desktop.events[1].second)["parent"], "stage");
    // The stray byte becomes U+FFFD, three bytes in UTF-8, so the event stays valid text.
    EXPECT_EQ(Json::parse(desktop.events[1].second)["address"], "https://b.example/\xef\xbf\xbd");
}

}  // namespace
}  // namespace tarvelo::testing
