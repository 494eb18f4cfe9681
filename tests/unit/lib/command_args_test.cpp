/*
 * Checks that CommandArgs reads values from parsed JSON without converting between types, and that
 * a failed read throws an ArgumentError carrying the key it failed on. The tests build their
 * arguments from a JSON literal through args().
 */
#include "lib/dispatch/command_args.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

CommandArgs args(const char* json) { return CommandArgs(Json::parse(json)); }

TEST(CommandArgs, ReadsEachTypeStrictly) {
    auto a = args(R"({"s":"text","n":10,"f":0.5,"b":true,"z":null,"ns":"10"})");
    EXPECT_EQ(a.string("s"), "text");
    EXPECT_EQ(a.number("n"), 10.0);
    EXPECT_EQ(a.number("f"), 0.5);
    EXPECT_TRUE(a.boolean("b"));
    EXPECT_EQ(a.optional_string("z"), std::nullopt);
    EXPECT_EQ(a.optional_string("missing"), std::nullopt);
    EXPECT_EQ(a.optional_string("s"), "text");
}

TEST(CommandArgs, MissingOrMistypedKeysNameTheKey) {
    auto a = args(R"({"s":"text","n":10,"ns":"10","b":1,"z":null})");
    struct Case {
        std::function<void()> read;
        const char* key;
    };
    // `z` is null: string() throws for it, while optional_string() answers nullopt for null and
    // throws only for a present value of another type, such as the number in `n`.
    const Case cases[] = {
        {[&] { a.string("missing"); }, "missing"},
        {[&] { a.string("n"); }, "n"},
        {[&] { a.string("z"); }, "z"},
        {[&] { a.number("ns"); }, "ns"},
        {[&] { a.boolean("b"); }, "b"},
        {[&] { a.optional_string("n"); }, "n"},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no failure for " << c.key;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

TEST(CommandArgs, ANonObjectHasNoKeys) {
    // "0" is a key, not an index, so the array's first element is not found.
    EXPECT_THROW(args("[1,2]").string("0"), ArgumentError);
    EXPECT_EQ(args("null").optional_string("x"), std::nullopt);
}

}  // namespace
}  // namespace tarvelo
