/*
 * Runs tables of inputs through the checks that decide whether a release may be offered and
 * installed. Versions are compared by number, download addresses are limited to https, and the
 * manifest is read into an error, no update, or an offer. The last tests take the version named in
 * the signature's trusted comment and require it to match the offer and be newer than the
 * installed one.
 */
#include "update/update_manifest.hpp"

#include <gtest/gtest.h>

namespace tarvelo::update {
namespace {

TEST(CompareVersions, ReadsNumbersPartByPart) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing parts count as zero, so 1.2 equals 1.2.0, and 10 beats 9 where a comparison of text
    // would say the opposite. Outer spaces and a leading v are skipped, and whatever follows "-"
    // or "+" is ignored, so a beta equals its release. A part without leading digits is zero, as
    // in 1.x.3. The long number doesn't fit in 64 bits and must still come out larger, not wrap
    // round.
    for (const Case& c : std::initializer_list<Case>{
             {"1.2", "1.2.0", 0},
             {"v1.10.0", "1.9.9", 1},
             {"2.0.0-beta", "2.0.0", 0},
             {"2.0.0+build.7", "2.0.0", 0},
             {" V0.8.7 ", "0.8.6", 1},
             {"0.8.6", "0.8.6", 0},
             {"0.8.5", "0.8.6", -1},
             {"1.x.3", "1.0.3", 0},
             {"1.2abc", "1.2", 0},
             {"99999999999999999999999.0", "1.0", 1},
         }) {
        EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so each row tests both directions.
        EXPECT_EQ(compare_versions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(UpdateAddress, OnlyHttpsOrTheTestBuildsLoopback) {
    struct Case {
        const char* address;
        bool release;
        bool test_build;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://tarvelo.example/downloads/a.tar.gz", true, true},
             {"http://tarvelo.example/a.tar.gz", false, false},
             {"http://127.0.0.1:8123/a.tar.gz", false, true},
             {"http://localhost:8123/a.tar.gz", false, true},
             {"http://127.0.0.1.evil.example/a", false, false},
             {"http://127.0.0.1@evil.example/a", false, false},
             {"http://localhost:80x/a", false, false},
             {"https://", false, false},
             {"file:///etc/passwd", false, false},
             {"https://tarvelo.example/a b", false, false},
             {"https://tarvelo.example\\@evil/", false, false},
         }) {
        EXPECT_EQ(is_allowed_update_address(c.address, false), c.release) << c.address;
        EXPECT_EQ(is_allowed_update_address(c.address, true), c.test_build) << c.address;
    }
}

// Inside the raw strings \n stays a backslash and an n, which is the JSON escape the reader turns
// into a line break. Both arguments are pasted in unescaped, so they must not contain quotes or
// backslashes.
std::string manifest(const std::string& version, const std::string& url = "https://tarvelo.example/t.tar.gz") {
    return R"({"version":")" + version + R"(","notes":"- Быстрее\n- Надёжнее","pub_date":"2026-12-01T10:00:00Z",)" +
           R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"untrusted comment: x\n..."}}})";
}

TEST(UpdateManifest, OffersOnlyANewerRelease) {
    auto newer = read_update_manifest(manifest("0.9.0"), "0.8.6", false);
    ASSERT_TRUE(newer) << newer.error();
    // There are two layers: the outer one holds an error or a result, the inner one is empty when
    // there is nothing to offer. Both are asserted before the offer is read through them.
    ASSERT_TRUE(newer->has_value());
    EXPECT_EQ((*newer)->version, "0.9.0");
    EXPECT_EQ((*newer)->notes, "- Быстрее\n- Надёжнее");
    EXPECT_EQ((*newer)->date, "2026-12-01T10:00:00Z");
    EXPECT_EQ((*newer)->url, "https://tarvelo.example/t.tar.gz");
    EXPECT_EQ((*newer)->signature, "untrusted comment: x\n...");

    // An older or equal release is a normal answer, not an error. "0.8" counts as 0.8.0 and is
    // therefore older than 0.8.6.
    for (const char* same_or_older : {"0.8.6", "v0.8.6", "0.8.5", "0.8"}) {
        auto none = read_update_manifest(manifest(same_or_older), "0.8.6", false);
        ASSERT_TRUE(none) << none.error();
        EXPECT_FALSE(none->has_value()) << same_or_older;
    }
}

TEST(UpdateManifest, RefusesWhatItCannotUse) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The rows get further into the manifest one after another: text, object, version, platforms,
    // the linux-x86_64 build, its fields, its address. The last text is one byte over the limit
    // and all spaces, so it must be refused for its size and not as bad JSON.
    for (const Case& c : std::initializer_list<Case>{
             {"", "Неверный манифест обновления: "},
             {"[]", "Неверный манифест обновления: ожидался объект"},
             {R"({"version":""})", "Неверный манифест обновления: нет версии"},
             {R"({"version":"0.9.0"})", "Неверный манифест обновления: нет списка платформ"},
             {R"({"version":"0.9.0","platforms":{"windows-x86_64":{}}})",
              "Неверный манифест обновления: нет сборки для linux-x86_64"},
             {R"({"version":"0.9.0","platforms":{"linux-x86_64":{"url":"https://a.example/x"}}})",
              "Неверный манифест обновления: у сборки нет адреса или подписи"},
             {manifest("0.9.0", "http://tarvelo.example/t.tar.gz"),
              "Неверный манифест обновления: адрес сборки не https"},
             {manifest("0.9.0", "http://127.0.0.1:9/t.tar.gz"), "Неверный манифест обновления: адрес сборки не https"},
             {std::string(kManifestSizeLimit + 1, ' '), "Неверный манифест обновления: слишком большой"},
         }) {
        auto read = read_update_manifest(c.text, "0.8.6", false);
        // Cut to 80 characters so that a failure on the oversized row doesn't print the whole
        // text.
        ASSERT_FALSE(read) << c.text.substr(0, 80);
        EXPECT_TRUE(read.error().starts_with(c.error)) << read.error();
    }
    // The loopback address refused in the table above is accepted once the test-build flag is
    // true.
    EXPECT_TRUE(read_update_manifest(manifest("0.9.0", "http://127.0.0.1:9/t.tar.gz"), "0.8.6", true));
}

TEST(SignedVersion, OneFieldOfTheTrustedCommentNamesTheRelease) {
    struct Case {
        const char* comment;
        std::optional<std::string> version;
    };
    // Fields are separated by spaces or tabs, and the value ends at the next one, so
    // "tarvelo-version: 0.9.0" has an empty value and names nothing. The key is case-sensitive and
    // must start its field. Two such fields give no version even when they agree, so there is
    // never a choice to make between them.
    for (const Case& c : std::initializer_list<Case>{
             {"tarvelo-version:0.9.0", "0.9.0"},
             {"timestamp:1765700000\ttarvelo-version:0.9.0  file:tarvelo.tar.gz", "0.9.0"},
             {"tarvelo-version:0.9.0 ", "0.9.0"},
             {"release 0.9.0", std::nullopt},
             {"tarvelo-version:", std::nullopt},
             {"tarvelo-version: 0.9.0", std::nullopt},
             {"Tarvelo-Version:0.9.0", std::nullopt},
             {"xtarvelo-version:0.9.0", std::nullopt},
             {"tarvelo-version:0.9.0 tarvelo-version:0.9.0", std::nullopt},
             {"tarvelo-version:0.8.5 tarvelo-version:0.9.0", std::nullopt},
         }) {
        EXPECT_EQ(signed_release_version(c.comment), c.version) << c.comment;
    }
}

TEST(SignedVersion, TheSignedVersionMustBeTheOfferedOneAndNewer) {
    // The arguments are the trusted comment, the offered version and the installed version.
    EXPECT_TRUE(check_signed_version("tarvelo-version:0.9.0", "0.9.0", "0.8.6"));
    struct Case {
        const char* comment;
        const char* offered;
        std::string error;
    };
    // The signed and offered versions must be the same text: v0.9.0 doesn't match 0.9.0, although
    // compare_versions ignores the v. When they match, the version must still be above the
    // installed 0.8.6, and an equal one is refused. The byte \xFF is shown as U+FFFD, which keeps
    // the message valid UTF-8.
    for (const Case& c : std::initializer_list<Case>{
             {"tarvelo-version:0.8.5", "0.9.0",
              "Подпись принадлежит версии 0.8.5, а предлагается версия 0.9.0: обновление не установлено"},
             {"tarvelo-version:v0.9.0", "0.9.0",
              "Подпись принадлежит версии v0.9.0, а предлагается версия 0.9.0: обновление не установлено"},
             {"tarvelo-version:0.8.6", "0.8.6", "Версия 0.8.6 не новее установленной 0.8.6: обновление не установлено"},
             {"tarvelo-version:0.8.5", "0.8.5", "Версия 0.8.5 не новее установленной 0.8.6: обновление не установлено"},
             {"release 0.9.0", "0.9.0", "Подпись обновления не называет версию выпуска"},
             {"tarvelo-version:\xFF", "0.9.0",
              "Подпись принадлежит версии \uFFFD, а предлагается версия 0.9.0: обновление не установлено"},
         }) {
        auto refused = check_signed_version(c.comment, c.offered, "0.8.6");
        ASSERT_FALSE(refused) << c.comment;
        EXPECT_EQ(refused.error(), c.error);
    }
}

}  // namespace
}  // namespace tarvelo::update
