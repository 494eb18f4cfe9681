#include "platform/gtk/page_event_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::platform::gtk {
namespace {

std::string lookup(GVariant* args, const char* key) {
    const char* text = nullptr;
    if (!g_variant_lookup(args, key, "&s", &text)) return "<absent>";
    return text;
}

// WebKit reads the arguments of every event sent to a page and leaves their floating reference
// alone: a floating variant handed over was never freed, and a long show piled up every event it
// sent. The pointer must own a real reference, which it lets go of.
TEST(PageEventArguments, AreOwnedNotFloating) {
    GVariantPtr args = page_event_arguments("stage-sync", R"({"block":1})");
    ASSERT_NE(args, nullptr);
    EXPECT_FALSE(g_variant_is_floating(args.get()));
}

TEST(PageEventArguments, CarryTheEventAndItsPayloadWhole) {
    const std::string payload = R"({"title":"Добро пожаловать","text":"\"кавычки\" и \\ косая"})";
    GVariantPtr args = page_event_arguments("program-changed", payload);
    ASSERT_TRUE(g_variant_is_of_type(args.get(), G_VARIANT_TYPE("a{sv}")));
    EXPECT_EQ(g_variant_n_children(args.get()), 2u);
    EXPECT_EQ(lookup(args.get(), "event"), "program-changed");
    EXPECT_EQ(lookup(args.get(), "payload"), payload);
}

}  // namespace
}  // namespace tarvelo::platform::gtk
