/*
 * Feeds small JSON texts and sizes to the install checks and compares the whole refusal text, so
 * that a changed word or a changed order of rules fails a test. Manifest cases go through two
 * helpers: one wraps the members under test in an otherwise acceptable manifest, the other
 * flattens the result into one string. Header cases are compared with a fixed identity, and size
 * cases use bare numbers or tiny entry lists, so no archive is needed.
 */
#include "install/package_checks.hpp"

#include <gtest/gtest.h>

namespace tarvelo::install {
namespace {

// Supplies a valid screen.entry, so that a case can fail only through the members it gives. The
// text is joined, not parsed: members must be non-empty and end without a comma, since the comma
// before "screen" is added here.
std::string manifest_with(const std::string& members) {
    return "{" + members + R"(,"screen":{"entry":"screen/index.html"}})";
}

// Success becomes the marker "(passes)" so that one EXPECT_EQ covers both outcomes. An empty
// string would not do: the case table of the next test uses it to mean malformed JSON.
std::string manifest_error(const std::string& text) {
    auto checked = check_manifest(text);
    return checked ? "(passes)" : checked.error();
}

TEST(ManifestCheck, IdsAndVersionsFollowTheirRules) {
    // The dot splits an id into parts that must not be empty, hence "a..b", ".a" and "a." fail,
    // while a part may be a lone digit or dash: "7", "-" and "a-.b" pass. An empty id is present
    // but malformed, so it gets the "некорректный" text and not the "отсутствует" one.
    const std::pair<std::string, bool> ids[] = {
        {"my-quiz", true},  {"com.example.quiz", true},
        {"7", true},        {"-", true},
        {"a-.b", true},     {"Quiz", false},
        {"my_quiz", false}, {"a..b", false},
        {".a", false},      {"a.", false},
        {"my quiz", false}, {"", false},
        {"квиз", false},
    };
    for (const auto& [id, ok] : ids) {
        const auto text =
            manifest_with(R"("id":")" + id + R"(","version":"1.0.0","sdkVersion":"1.0","hostMinVersion":"")");
        EXPECT_EQ(manifest_error(text), ok ? "(passes)" : "manifest.json: некорректный id «" + id + "»") << id;
    }
    // Three groups of digits of whatever length: "01.002.0003" keeps its leading zeros and passes,
    // "1..0" fails on its empty middle group. Nothing is trimmed first, so " 1.0.0" fails as well.
    const std::pair<std::string, bool> versions[] = {
        {"1.0.0", true},       {"0.0.0", true}, {"01.002.0003", true}, {"1.0", false},    {"1.0.0.0", false},
        {"1.0.0-beta", false}, {"1..0", false}, {"1.0.0.", false},     {"v1.0.0", false}, {" 1.0.0", false},
    };
    for (const auto& [version, ok] : versions) {
        // hostMinVersion is "x" here and empty in the id cases, and both pass: it has to be
        // present but is not held to the version format.
        const auto text =
            manifest_with(R"("id":"q","version":")" + version + R"(","sdkVersion":"1.0","hostMinVersion":"x")");
        EXPECT_EQ(manifest_error(text), ok ? "(passes)" : "manifest.json: некорректный version «" + version + "»");
    }
}

TEST(ManifestCheck, EachRuleHasItsTextInTheFixedOrder) {
    // Complete except for screen, so that the screen.entry cases can append their own form of it.
    const std::string good = R"("id":"q","version":"1.0.0","sdkVersion":"1.0","hostMinVersion":"")";
    // Missing fields come before malformed ones: the case with id "Q" also lacks hostMinVersion,
    // and the missing field is what it reports. A value of the wrong JSON type counts as missing,
    // as with id 7 or a screen that is a string, and [1] parses but has no members, so it stops at
    // the first field looked for.
    const std::pair<std::string, std::string> cases[] = {
        {"{", ""},  // malformed: only the prefix is fixed
        {"[1]", "manifest.json: отсутствует id"},
        {manifest_with(R"("id":7,"version":"1.0.0","sdkVersion":"1.0","hostMinVersion":"")"),
         "manifest.json: отсутствует id"},
        {manifest_with(R"("id":"q","sdkVersion":"1.0","hostMinVersion":"")"), "manifest.json: отсутствует version"},
        {manifest_with(R"("id":"q","version":"1.0.0","hostMinVersion":"")"), "manifest.json: отсутствует sdkVersion"},
        {manifest_with(R"("id":"Q","version":"1.0.0","sdkVersion":"1.0")"),
         "manifest.json: отсутствует hostMinVersion"},
        {manifest_with(R"("id":"q","version":"1.0.0","sdkVersion":"1.0.0","hostMinVersion":"")"),
         "manifest.json: неподдерживаемая версия SDK «1.0.0» (нужна 1.0)"},
        {manifest_with(R"("id":"q","version":"1.0.0","sdkVersion":" 1.0","hostMinVersion":"")"),
         "manifest.json: неподдерживаемая версия SDK « 1.0» (нужна 1.0)"},
        {"{" + good + "}", "manifest.json: отсутствует screen.entry"},
        {"{" + good + R"(,"screen":"screen/index.html"})", "manifest.json: отсутствует screen.entry"},
        {"{" + good + R"(,"screen":{}})", "manifest.json: отсутствует screen.entry"},
        {"{" + good + R"(,"screen":{"entry":"./screen/index.html"}})",
         "manifest.json: screen.entry должен быть «screen/index.html», получено «./screen/index.html»"},
        {"{" + good + R"(,"screen":{"entry":"screen/Index.html"}})",
         "manifest.json: screen.entry должен быть «screen/index.html», получено «screen/Index.html»"},
        {manifest_with(good) + " x", ""},
        {"\xEF\xBB\xBF" + manifest_with(good), ""},
        {manifest_with(good) + " \r\n\t", "(passes)"},
    };
    for (const auto& [text, error] : cases) {
        const std::string got = manifest_error(text);
        // rfind with position 0 can match only at the very start, so 0 means the text begins with
        // the prefix; the parser's own wording after it is left open. Extra text after the object
        // and a leading byte order mark end up here, while trailing whitespace is accepted.
        if (error.empty()) {
            EXPECT_EQ(got.rfind("manifest.json некорректен: ", 0), 0u) << text << " -> " << got;
        } else {
            EXPECT_EQ(got, error) << text;
        }
    }
}

TEST(HeaderCheck, TheHeaderMustNameTheManifestsGameAndVersion) {
    const ManifestIdentity manifest{"quiz", "1.0.0"};
    // Both fields are compared as plain text: " quiz" is not trimmed and "1.0.00" differs from
    // "1.0.0". The last text lacks version as well, but the absent sha256 already fails the parse
    // and is reported first; the text is 17 characters long, so column 17 is its closing brace.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"sha256":"a","gameId":"quiz","version":"1.0.0"})", ""},
        {R"({"sha256":"a","version":"1.0.0","packageSize":1})", "TVPK.json: отсутствует gameId"},
        {R"({"sha256":"a","gameId":"quiz"})", "TVPK.json: отсутствует version"},
        {R"({"sha256":"a","gameId":"Quiz","version":"1.0.0"})",
         "Несоответствие: manifest.id «quiz» != TVPK.gameId «Quiz»"},
        {R"({"sha256":"a","gameId":" quiz","version":"1.0.0"})",
         "Несоответствие: manifest.id «quiz» != TVPK.gameId « quiz»"},
        {R"({"sha256":"a","gameId":"quiz","version":"1.0.00"})",
         "Несоответствие: manifest.version «1.0.0» != TVPK.version «1.0.00»"},
        {R"({"gameId":"quiz"})", "TVPK.json некорректен: missing field `sha256` at line 1 column 17"},
    };
    for (const auto& [text, error] : cases) {
        auto checked = check_header(text, manifest);
        EXPECT_EQ(checked ? std::string() : checked.error(), error) << text;
    }
}

TEST(SizeLimits, BothLimitsAreInclusive) {
    // 536870912 is 512 * 1024 * 1024. That number passes and one byte more fails, for both the
    // declared and the counted size; the differing texts tell which of the two was refused.
    EXPECT_TRUE(check_declared_size(536870912));
    EXPECT_EQ(check_declared_size(536870913).error(), "Пакет слишком большой: 536870913 байт, лимит 536870912 байт");
    EXPECT_TRUE(check_content_size(536870912));
    EXPECT_EQ(check_content_size(536870913).error(), "Пакет превышает лимит размера: 536870913 байт");
}

TEST(SizeLimits, AnAbsentDeclaredSizeCountsAsZeroAndTheSumTakesEveryEntry) {
    TvpkManifest header;
    // package_size is unset while the content has two bytes, and the check passes: an absent
    // declared size is not held against the real one.
    EXPECT_TRUE(check_size_limits(header, {{"a", "xy"}}));
    header.package_size = 536870913;
    // The entry list is empty, so only the declared size can cause this refusal.
    EXPECT_EQ(check_size_limits(header, {}).error(), "Пакет слишком большой: 536870913 байт, лимит 536870912 байт");
}

}  // namespace
}  // namespace tarvelo::install
