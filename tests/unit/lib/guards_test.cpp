/*
 * Checks that both guards accept the window label "operator" alone, and that each refuses with its
 * own message.
 */
#include "lib/dispatch/guards.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(Guards, OnlyTheExactOperatorLabelPasses) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL and the "x" after it. Read as a C string, that label would end
    // at the NUL and pass as "operator".
    for (std::string_view label :
         {"stage"sv, "Operator"sv, "operator "sv, ""sv, "browser-operator"sv, "operator\0x"sv}) {
        auto general = require_operator(label);
        ASSERT_FALSE(general) << label;
        EXPECT_EQ(general.error().message, "Доступ запрещён: операция доступна только окну оператора");
        auto browser = require_browser_operator(label);
        ASSERT_FALSE(browser) << label;
        EXPECT_EQ(browser.error().message, "Доступ запрещён: браузером управляет только окно оператора");
    }
    EXPECT_TRUE(require_operator("operator"));
    EXPECT_TRUE(require_browser_operator("operator"));
}

}  // namespace
}  // namespace tarvelo
