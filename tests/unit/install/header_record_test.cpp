/*
 * Feeds JSON texts to the reader of a package's header record and checks the fields it returns or
 * the exact error text with its line and column. The object form and the positional array form
 * must give the same record, with optional fields left unset for null. Error texts are compared
 * whole, so a change to a word or to how a column is counted shows up here. The last test turns to
 * size, with nesting deep enough to exhaust the stack of a recursive parser.
 */
#include "install/header_record.hpp"

#include <gtest/gtest.h>

namespace tarvelo::install {
namespace {

// A text that is read without error gives "(read)", so a fault that goes unnoticed shows as a
// plain mismatch in the table below.
std::string error_of(std::string_view text) {
    auto read = read_tvpk_manifest(text);
    return read ? std::string("(read)") : read.error();
}

TEST(HeaderRecord, ReadsTheObjectFormKeepingTextsAsWritten) {
    // Spaces inside the texts, an empty version and a size of 0 are values and stay as they are;
    // only null or absence unsets a field. The unknown key "other" is passed over with its nested
    // value, and whitespace after the closing brace is accepted.
    auto read = read_tvpk_manifest(
        R"({"sha256":" AB ","gameId":"Quiz ","version":"","packageSize":0,"signature":{"algorithm":"rsa-sha256","value":"x"},"other":[1,{"a":null}]})"
        "\r\n\t ");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->sha256, " AB ");
    EXPECT_EQ(read->game_id, "Quiz ");
    EXPECT_EQ(read->version, "");
    EXPECT_EQ(read->package_size, 0u);
    ASSERT_TRUE(read->signature);
    EXPECT_EQ(read->signature->algorithm, "rsa-sha256");
    EXPECT_EQ(read->signature->value, "x");
}

TEST(HeaderRecord, NullAndAbsenceAreTheSameForOptionalFields) {
    // The last text also shows that keys match by exact spelling: "gameid" and "package_size"
    // count as unknown keys, so their values are ignored and the fields stay unset.
    for (std::string_view text :
         {R"({"sha256":"a"})", R"({"sha256":"a","gameId":null,"version":null,"packageSize":null,"signature":null})",
          R"(["a",null,null,null,null])", R"({"gameid":"x","package_size":1,"sha256":"a"})"}) {
        auto read = read_tvpk_manifest(text);
        ASSERT_TRUE(read) << text;
        EXPECT_FALSE(read->game_id || read->version || read->package_size || read->signature) << text;
    }
}

TEST(HeaderRecord, TheArrayFormReadsLikeTheObjectForm) {
    // Positions stand for sha256, gameId, version, packageSize and signature, and inside the
    // signature for algorithm and value. The null in the second place of the signature leaves only
    // its value unset.
    auto array = read_tvpk_manifest(R"(["h","quiz","1.0.0",7,["rsa-sha256",null]])");
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(array->sha256, "h");
    EXPECT_EQ(array->game_id, "quiz");
    EXPECT_EQ(array->version, "1.0.0");
    EXPECT_EQ(array->package_size, 7u);
    ASSERT_TRUE(array->signature);
    EXPECT_EQ(array->signature->algorithm, "rsa-sha256");
    EXPECT_FALSE(array->signature->value);
    // An empty signature object still counts as a signature that is present, unlike null; it is
    // its two members that are unset.
    auto empty_signature = read_tvpk_manifest(R"({"sha256":"h","signature":{}})");
    ASSERT_TRUE(empty_signature);
    ASSERT_TRUE(empty_signature->signature);
    EXPECT_FALSE(empty_signature->signature->algorithm || empty_signature->signature->value);
}

TEST(HeaderRecord, PackageSizeTakesTheWholeUnsignedRange) {
    // This is 2^64 - 1, the largest value the field holds; one more is refused in the fault table
    // as a floating point number.
    auto max = read_tvpk_manifest(R"({"sha256":"a","packageSize":18446744073709551615})");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->package_size, 18446744073709551615u);
}

TEST(HeaderRecord, FaultsAreReportedWithTheirTextsAndPositions) {
    // Columns count bytes from 1, up to the byte where the fault is noticed. In {"sha256":null}
    // the key and colon take 10 bytes and null ends at 14, so the column is 14; a repeated key is
    // reported at its own closing quote, even when its first value was null. An array needs all
    // its places filled: four of five is an invalid length at the closing bracket, while a sixth
    // element is trailing characters at its first byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{\"sha256\":\"a\"}", "expected value at line 1 column 1"},
        {"5", "invalid type: integer `5`, expected struct TvpkManifest at line 1 column 1"},
        {"\"x\"", "invalid type: string \"x\", expected struct TvpkManifest at line 1 column 3"},
        {"{}", "missing field `sha256` at line 1 column 2"},
        {R"({"SHA256":"a"})", "missing field `sha256` at line 1 column 14"},
        {R"({"sha256":null})", "invalid type: null, expected a string at line 1 column 14"},
        {"{\n  \"sha256\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 13"},
        {R"({"sha256":"a","gameId":null,"gameId":"x"})", "duplicate field `gameId` at line 1 column 36"},
        {R"({"sha256":"a","gameId":true})", "invalid type: boolean `true`, expected a string at line 1 column 27"},
        {R"({"sha256":"a","packageSize":18446744073709551616})",
         "invalid type: floating point `18446744073709551616`, expected u64 at line 1 column 48"},
        {R"({"sha256":"a","packageSize":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 30"},
        {R"({"sha256":"a","packageSize":1.0})", "invalid type: floating point `1.0`, expected u64 at line 1 column 31"},
        {R"({"sha256":"a","packageSize":1e3})", "invalid type: floating point `1e3`, expected u64 at line 1 column 31"},
        {R"({"sha256":"a","packageSize":-0})", "invalid type: floating point `-0`, expected u64 at line 1 column 30"},
        {R"({"sha256":"a","packageSize":"12"})", "invalid type: string \"12\", expected u64 at line 1 column 32"},
        {R"({"sha256":"a","signature":[]})",
         "invalid length 0, expected struct TvpkSignature with 2 elements at line 1 column 28"},
        {R"({"sha256":"a","signature":"x"})",
         "invalid type: string \"x\", expected struct TvpkSignature at line 1 column 29"},
        {R"({"sha256":"a","signature":{"value":1}})",
         "invalid type: integer `1`, expected a string at line 1 column 36"},
        {R"({"sha256":"a","signature":["a","b","c"]})", "trailing characters at line 1 column 36"},
        {R"(["a","b","c",1])", "invalid length 4, expected struct TvpkManifest with 5 elements at line 1 column 15"},
        {R"(["a","b","c",1,null,2])", "trailing characters at line 1 column 21"},
        {R"(["a","b","c",1,null,])", "trailing comma at line 1 column 21"},
        {R"({"sha256":"a"} x)", "trailing characters at line 1 column 16"},
        {R"({"sha256":"a"}{})", "trailing characters at line 1 column 15"},
        {R"({"sha256" "a"})", "expected `:` at line 1 column 11"},
        {R"({"sha256":"a",})", "trailing comma at line 1 column 15"},
        {R"({"sha256":"a" "b"})", "expected `,` or `}` at line 1 column 15"},
        {R"({sha256:1})", "key must be a string at line 1 column 2"},
        {R"({"sha256":"\q"})", "invalid escape at line 1 column 13"},
        {R"({"sha256":"\ud800"})", "invalid unicode code point at line 1 column 17"},
        {"{\"sha256\":\"\xC3\"}", "invalid unicode code point at line 1 column 13"},
        {"{\"sha256\":\"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13"},
        {R"({"sha256":"a)", "EOF while parsing a string at line 1 column 12"},
        {R"({"sha256":"a")", "EOF while parsing an object at line 1 column 13"},
        {R"({"x":[1,2)", "EOF while parsing a list at line 1 column 9"},
        {R"({"x":01,"sha256":"a"})", "invalid number at line 1 column 7"},
        {R"({"x":-,"sha256":"a"})", "invalid number at line 1 column 7"},
        {R"({"x":[1,],"sha256":"a"})", "trailing comma at line 1 column 9"},
        {R"({"x":{"a" 1},"sha256":"a"})", "expected `:` at line 1 column 11"},
        {R"({"x":nul,"sha256":"a"})", "expected ident at line 1 column 9"},
        {R"({"x":@})", "expected value at line 1 column 6"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_of(text), error) << text;
}

TEST(HeaderRecord, DeeplyNestedUnknownValuesAreSkippedWithoutRecursion) {
    // A million open brackets would overflow the stack if each level were a call. The objects
    // further down go a tenth as deep, since they take a key at each level and test the same
    // skipping through the other kind of bracket.
    const std::size_t depth = 1'000'000;
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    auto read = read_tvpk_manifest(R"({"deep":)" + deep + R"(,"sha256":"a"})");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->sha256, "a");
    std::string objects;
    for (std::size_t i = 0; i < depth / 10; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth / 10, '}');
    EXPECT_TRUE(read_tvpk_manifest(R"({"deep":)" + objects + R"(,"sha256":"a"})"));
    // The prefix {"deep": is 8 bytes long, so text that ends after the last opening bracket is
    // reported at column 8 + 1,000,000 = 1000008.
    EXPECT_EQ(error_of(R"({"deep":)" + std::string(depth, '[')),
              "EOF while parsing a value at line 1 column " + std::to_string(8 + depth));
}

}  // namespace
}  // namespace tarvelo::install
