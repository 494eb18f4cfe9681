/*
 * Checks the text helpers at their edges: how strict base64 decoding is and which error it
 * reports, what counts as white space, full lower-casing, and how ill-formed UTF-8 is detected and
 * replaced.
 */
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/random.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo {
namespace {

TEST(Base64Strict, DecodesCanonicalTextOnly) {
    const std::pair<std::string, std::string> good[] = {{"", ""}, {"QQ==", "A"}, {"QUI=", "AB"}, {"QUJD", "ABC"}};
    for (const auto& [text, bytes] : good) EXPECT_EQ(base64_decode(text).value(), bytes) << text;
    // The length is judged before the symbols: "QQ==\n" has five characters and fails on length,
    // while " QQ=" has four and fails on its space. In "QR==" the R is 010001, and its last four
    // bits belong to no byte, so they must be zero.
    const std::pair<std::string, std::string> bad[] = {
        {"QQ", "недопустимая длина"},
        {"QQ=", "недопустимая длина"},
        {"QQ==\n", "недопустимая длина"},
        {" QQ=", "недопустимый символ « » в позиции 0"},
        {"Q\x01==", "недопустимый символ «0x01» в позиции 1"},
        {"QR==", "недопустимый последний символ «R» в позиции 1"},
        {"QUJ=", "недопустимый последний символ «J» в позиции 2"},
        {"Q===", "недопустимое дополнение"},
        {"QQ=Q", "недопустимое дополнение"},
        {"QQ==QUJD", "недопустимое дополнение"},
    };
    for (const auto& [text, error] : bad) EXPECT_EQ(base64_decode(text).error(), error) << text;
    // 1000 leaves a remainder of 1 when divided by 3, so this text ends in two padding signs.
    const std::string bytes = random_bytes(1000);
    EXPECT_EQ(base64_decode(base64_encode(bytes)).value(), bytes);
}

TEST(Base64Strict, UnusedBitsMayBeAllowedAndNothingElse) {
    // The stray bits of R are dropped and "A" comes out; wrong length, padding or symbols are
    // still refused.
    EXPECT_EQ(base64_decode("QR==", Base64UnusedBits::any).value(), "A");
    EXPECT_EQ(base64_decode("QUJ=", Base64UnusedBits::any).value(), "AB");
    for (const std::string text : {"QR=", "QR==\n", "Q===", "QR", " QR="}) {
        EXPECT_FALSE(base64_decode(text, Base64UnusedBits::any)) << text;
    }
}

TEST(UnicodeText, TrimsWhiteSpaceAndLowerCasesFully) {
    EXPECT_EQ(trim_white_space("\t\n\v\f\r \xC2\x85\xC2\xA0x y\xE2\x80\xA8\xE3\x80\x80"), "x y");
    EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                               "x"),
              "\xE2\x80\x8B"
              "x");  // a zero-width space is no white space
    // The dotted capital İ becomes two code points, i and a combining dot, so the text can grow.
    EXPECT_EQ(to_lower_full("ÁБВ İ"), "áбв i̇");
}

TEST(UnicodeText, IllFormedBytesBecomeReplacementCharacters) {
    EXPECT_TRUE(is_valid_utf8("плоский текст"));
    // In order: an overlong form, a surrogate, a value above U+10FFFF and a sequence cut short.
    for (std::string_view bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(is_valid_utf8(bad));
    }
    EXPECT_EQ(lossy_utf8("a\xFF"
                         "b\xE2\x82"
                         "c"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c");
}

// Code points with one U+FFFD per maximal ill-formed part, as web addresses decode their bytes.
TEST(UnicodeText, DecodesCodePointsReplacingEachIllFormedPart) {
    // 0x80 cannot follow 0xE0, so each of those three bytes is replaced on its own, whereas F0 9F
    // 98 is a proper beginning cut short and gives a single U+FFFD.
    const std::pair<std::string_view, std::u32string> cases[] = {
        {"a\xD0\xB6\xF0\x9F\x98\x80", U"a\u0436\U0001F600"},
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98"
         "x",
         U"\uFFFDx"},
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {std::string_view("\0\xC3", 2), std::u32string(U"\0\uFFFD", 2)},
    };
    for (const auto& [bytes, points] : cases) EXPECT_EQ(decode_utf8(bytes), points);
}

}  // namespace
}  // namespace tarvelo
