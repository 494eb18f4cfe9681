/*
 * Checks both directions of the browser probe record: JSON text read into a BrowserProbe, and a
 * record written as JSON. The first table sends texts through reader and writer together, which
 * settles what is accepted and the one form it is written in. Later tests call the writer alone,
 * then send records out and back and compare the doubles without tolerance.
 */
#include "browser/browser_probe.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::browser {
namespace {

// Gives the written form of a readable text, or the word failure. The reader's own error text is
// dropped, so the table proves that an input is refused but not for which reason.
std::string read_and_write(std::string_view text) {
    auto probe = read_browser_probe(text);
    return probe ? serialize_browser_probe(*probe) : "failure";
}

// Builds arrays one inside another, so nested(2) is [[]]. Within the record's own object they sit
// one level deeper: 127 arrays make 128 levels and pass, 128 make 129 and are refused.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Field names match by exact case: RX beside rx is passed over like an unknown field, but RX alone
// leaves rx missing and fails. Missing y and debug take defaults, while null in their place is an
// error. A skipped field must still be valid JSON. 1e-400 becomes 0.0, but 1e400 is refused.
TEST(BrowserProbeRecord, ReadsStrictJsonAndWritesTheFixedForm) {
    const struct {
        std::string input;
        std::string written;
    } cases[] = {
        {R"({"rx":0.5,"ry":1,"playing":false})", R"({"rx":0.5,"ry":1.0,"y":0.0,"debug":"","playing":false})"},
        {R"({"playing":true,"debug":"x","y":120,"ry":0.25,"rx":0,"extra":{"a":[1,2,null]}})",
         R"({"rx":0.0,"ry":0.25,"y":120.0,"debug":"x","playing":true})"},
        {R"({"RX":0.1,"Rx":2,"rx":0.1,"scrollY":"x","ry":0,"playing":false})",
         R"({"rx":0.1,"ry":0.0,"y":0.0,"debug":"","playing":false})"},
        {R"([0.5,0.25,100,"d",true])", R"({"rx":0.5,"ry":0.25,"y":100.0,"debug":"d","playing":true})"},
        {" \t\r\n{\"rx\":-0.5,\"ry\":2,\"playing\":false} \n",
         R"({"rx":-0.5,"ry":2.0,"y":0.0,"debug":"","playing":false})"},
        {R"({"rx":1e-400,"ry":1E2,"y":-1234.5e0,"playing":false})",
         R"({"rx":0.0,"ry":100.0,"y":-1234.5,"debug":"","playing":false})"},
        {R"({"rx":"\u0041","ry":0,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,"debug":"\u0436\ud83d\ude00\/"})",
         R"({"rx":0.0,"ry":0.0,"y":0.0,"debug":"ж😀/","playing":false})"},
        {R"({"rx":0.1,"rx":0.2,"ry":0,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0,"y":1,"y":1,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0,"debug":"","debug":"","playing":false})", "failure"},
        {R"({"RX":0.1,"ry":0,"playing":false})", "failure"},
        {R"({"rx":0,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0})", "failure"},
        {R"({"rx":null,"ry":0,"playing":false})", "failure"},
        {R"({"rx":"0.5","ry":0,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0,"playing":1})", "failure"},
        {R"({"rx":0,"ry":0,"playing":"true"})", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,"debug":null})", "failure"},
        {R"({"rx":0,"ry":0,"y":null,"playing":false})", "failure"},
        {R"({"rx":1e400,"ry":0,"playing":false})", "failure"},
        {R"({"rx":01,"ry":0,"playing":false})", "failure"},
        {R"({"rx":.5,"ry":0,"playing":false})", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,})", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,"x":[1,]})", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,"x":"\ud800"})", "failure"},
        {"{\"rx\":0,\"ry\":0,\"playing\":false,\"x\":\"a\x01\"}", "failure"},
        {"{\"rx\":0,\"ry\":0,\"playing\":false,\"x\":\"\xff\"}", "failure"},
        {R"([0.5,0.25])", "failure"},
        {R"([0.5,0.25,100,"d",true,0])", "failure"},
        {R"({"rx":0,"ry":0,"playing":false}x)", "failure"},
        {R"({"rx":0,"ry":0,"playing":false}{})", "failure"},
        {"null", "failure"},
        {"", "failure"},
        {"   ", "failure"},
        {"0.5", "failure"},
        {R"("{\"rx\":0,\"ry\":0,\"playing\":false}")", "failure"},
        {R"({"rx":0,"ry":0,"playing":false,"deep":)" + nested(127) + "}",
         R"({"rx":0.0,"ry":0.0,"y":0.0,"debug":"","playing":false})"},
        {R"({"rx":0,"ry":0,"playing":false,"deep":)" + nested(128) + "}", "failure"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_and_write(c.input), c.written) << c.input;
}

// Whole numbers keep a .0, and very small or large ones switch to an exponent: 1e-5 is still
// written as 0.00001 but -1.5e-6 is not, and 9999999999999998.0 stays plain where 1e16 becomes
// 1e+16.
TEST(BrowserProbeRecord, WritesNumbersInTheShortestFormThatReadsBack) {
    const struct {
        double value;
        std::string_view text;
    } cases[] = {
        {0.0, "0.0"},
        {1.0, "1.0"},
        {1234.0, "1234.0"},
        {1234.5, "1234.5"},
        {0.25, "0.25"},
        {0.00012, "0.00012"},
        {1e-5, "0.00001"},
        {1e-7, "1e-7"},
        {2.5e16, "2.5e+16"},
        {1e16, "1e+16"},
        {9999999999999998.0, "9999999999999998.0"},
        {-0.5, "-0.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1.5e-6, "-1.5e-6"},
    };
    for (const auto& c : cases) {
        const std::string written = serialize_browser_probe({c.value, 0, 0, "", false});
        // The text starts with {"rx": which is 6 characters, and the number runs to the first
        // comma. For 1.0 that comma is at 9, so substr(6, 3) gives 1.0.
        EXPECT_EQ(written.substr(6, written.find(',') - 6), c.text) << c.text;
    }
}

TEST(BrowserProbeRecord, EscapesTheDebugTextAsJson) {
    const std::string debug = "строка\n\"кавычки\" \\ / \b\f\r\t\x01\x1f";
    EXPECT_EQ(serialize_browser_probe({0, 0, 0, debug, true}),
              R"({"rx":0.0,"ry":0.0,"y":0.0,"debug":"строка\n\"кавычки\" \\ / \b\f\r\t\u0001\u001f","playing":true})");
}

TEST(BrowserProbeRecord, WhatIsWrittenReadsBackAsTheSameRecord) {
    // The NUL in the last debug text needs the explicit length of 2, since a string built from the
    // bare literal would end before it.
    const BrowserProbe records[] = {
        {0.1 + 0.2, 1.0 / 3, 123456789.125, "se=html wy=0 ж \"q\"\n", true},
        {0, 1, 1e300, "", false},
        {5e-324, 0.999999999999, -2.5e16, std::string("\x00\x7f", 2), true},
    };
    for (const auto& record : records) {
        const auto again = read_browser_probe(serialize_browser_probe(record));
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->rx, record.rx);
        EXPECT_EQ(again->ry, record.ry);
        EXPECT_EQ(again->y, record.y);
        EXPECT_EQ(again->debug, record.debug);
        EXPECT_EQ(again->playing, record.playing);
    }
}

}  // namespace
}  // namespace tarvelo::browser
