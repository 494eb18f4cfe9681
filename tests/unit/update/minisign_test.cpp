#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "support/update_fixtures.hpp"

namespace tarvelo::update {
namespace {

using namespace tarvelo::testing;

// Keys and signatures come from Debian's own minisign tool, so the format read is the real one.
class Minisign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keys = new MinisignKeys;
        keys->make("ours");
        keys->make("theirs");
    }
    static void TearDownTestSuite() { delete keys; }

    static std::string sign(const std::filesystem::path& file, const std::string& key, bool legacy) {
        return keys->sign(file, key, legacy, "release 0.9.0");
    }

    static MinisignKey key(const std::string& name) {
        auto key = read_minisign_key(keys->public_text(name));
        EXPECT_TRUE(key) << key.error();
        return *key;
    }

    Expected<void, std::string> verify(const std::string& signature_text, const std::string& key_name,
                                       std::uint64_t legacy_limit = 1 << 20) {
        auto signature = read_minisign_signature(signature_text);
        if (!signature) return unexpected(signature.error());
        return verify_minisign_file(file, *signature, key(key_name), legacy_limit);
    }

    static MinisignKeys* keys;
    TempFolder temp;
    std::filesystem::path file = temp.write("tarvelo-0.9.0.tar.gz", std::string(100000, 'x') + "tail");
};
MinisignKeys* Minisign::keys = nullptr;

TEST_F(Minisign, BothFormsVerifyWithTheirKey) {
    for (bool legacy : {false, true}) {
        const auto signature = sign(file, "ours", legacy);
        auto read = read_minisign_signature(signature);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->prehashed, !legacy);
        EXPECT_EQ(read->trusted_comment, "release 0.9.0");
        auto verified = verify(signature, "ours");
        EXPECT_TRUE(verified) << verified.error();
    }
}

TEST_F(Minisign, RefusesWhatWasNotSignedByTheKey) {
    for (bool legacy : {false, true}) {
        const auto signature = sign(file, "ours", legacy);
        auto other_key = verify(signature, "theirs");
        ASSERT_FALSE(other_key);
        EXPECT_EQ(other_key.error(), "Обновление подписано другим ключом");

        write_file(file, std::string(100000, 'x') + "tall");
        auto tampered = verify(signature, "ours");
        ASSERT_FALSE(tampered);
        EXPECT_EQ(tampered.error(), "Подпись обновления не совпадает с файлом");
        write_file(file, std::string(100000, 'x') + "tail");
    }
}

TEST_F(Minisign, RefusesAnEditedTrustedComment) {
    std::string signature = sign(file, "ours", false);
    signature.replace(signature.find("release 0.9.0"), 13, "release 9.9.9");
    auto verified = verify(signature, "ours");
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "Доверенный комментарий подписи обновления изменён");
}

TEST_F(Minisign, TheLegacyFormIsBoundedBecauseItReadsTheWholeFile) {
    auto verified = verify(sign(file, "ours", true), "ours", 1000);
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error(), "Подпись обновления старого вида для такого большого файла не принимается");
    EXPECT_TRUE(verify(sign(file, "ours", false), "ours", 1000));
}

TEST_F(Minisign, MalformedSignatureTextsAreRefused) {
    const std::string good = sign(file, "ours", false);
    const auto lines_of = [&](int drop) {
        std::string text = good;
        std::size_t at = 0;
        for (int i = 0; i < drop; ++i) at = text.find('\n', at) + 1;
        return text.substr(0, at);
    };
    std::string wrong_algorithm = good;
    const auto record_at = good.find('\n') + 1;
    auto record = base64_decode(good.substr(record_at, good.find('\n', record_at) - record_at));
    ASSERT_TRUE(record);
    std::string changed = *record;
    changed[0] = 'X';
    wrong_algorithm.replace(record_at, good.find('\n', record_at) - record_at, base64_encode(changed));

    for (const std::string& text : {std::string(), lines_of(3), std::string("untrusted comment: x\n!!!\ntrusted comment: y\nAAAA\n"),
                                    wrong_algorithm, std::string(10000, 'A'), good.substr(good.find('\n') + 1)}) {
        auto read = read_minisign_signature(text);
        ASSERT_FALSE(read) << text;
        EXPECT_EQ(read.error(), "Подпись обновления повреждена");
    }
    std::string windows_lines;
    for (char c : good) windows_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(read_minisign_signature(windows_lines));
}

TEST_F(Minisign, TheConfiguredKeyIsBase64OfThePublicKeyText) {
    const std::string configured = keys->configured("ours");
    EXPECT_EQ(configured.size(), 152u);
    auto key = read_configured_minisign_key(configured);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->public_key, this->key("ours").public_key);
    for (const std::string& bad : {std::string("not base64"), base64_encode("untrusted comment: x\nAAAA\n"), std::string()}) {
        auto refused = read_configured_minisign_key(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "Открытый ключ обновлений повреждён");
    }
}

}  // namespace
}  // namespace tarvelo::update
