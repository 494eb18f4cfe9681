/*
 * Checks the two bindings between a package and its header: the hash over the entries and the RSA
 * signature over a text built from the header's fields. The hash is verified against bytes laid
 * out by hand and digested by OpenSSL directly; the signature is made with test keys and then
 * spoiled one field at a time. The signed text contains the declared hash and not the entries, so
 * a signature covers the content only together with check_content_hash. Refusals are compared by
 * text, which also fixes the order in which algorithm, value and key are examined.
 */
#include "install/package_signature.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "install/sha256.hpp"
#include "support/game_packages.hpp"

namespace tarvelo::install {
namespace {

using testing::sign_header;
using testing::stranger_keys;
using testing::trusted_keys;

// Calls OpenSSL itself so that the expected digest does not come from the code under test. Only
// hex_lower is shared with it, and the last test checks that on its own.
std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex_lower(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

TEST(ContentHash, CoversSortedNamesZeroBytesAndDataButNotTheHeader) {
    // Names are sorted by byte value: "B" comes before "a", and "a/b" before "a0" because '/' is
    // 0x2F and '0' is 0x30. Only the exact name "TVPK.json" is left out; "tvpk.json" is hashed
    // like other entries.
    const PackageEntries entries = {{"a0", "3"}, {"TVPK.json", "ignored"}, {"a/b", "2"}, {"B", "0"},
                                    {"a", "1"},  {"tvpk.json", "4"}};
    // Each entry contributes its name, a zero byte and its data, with nothing after the data. Name
    // and data are separate literals because "\0" directly followed by a digit would be read as
    // one longer octal escape.
    static constexpr char kFed[] =
        "B\0"
        "0"
        "a\0"
        "1"
        "a/b\0"
        "2"
        "a0\0"
        "3"
        "tvpk.json\0"
        "4";
    // The explicit length keeps the embedded zero bytes, and the minus one drops the terminator
    // that the compiler adds to the literal.
    const std::string fed(kFed, sizeof kFed - 1);
    EXPECT_EQ(package_content_sha256(entries), sha256_hex(fed));
    // Index 1, the header entry, is left out and the rest is shuffled; an equal hash shows that
    // neither the archive order nor the header takes part.
    PackageEntries reordered = {entries[5], entries[4], entries[3], entries[2], entries[0]};
    EXPECT_EQ(package_content_sha256(reordered), package_content_sha256(entries));
}

TEST(ContentHash, EqualNamesKeepTheirArchiveOrder) {
    // The sort must be stable: were equal names also ordered by data, both lists would give the
    // same bytes. read_package_entries refuses such an archive, so this matters for lists built in
    // another way.
    EXPECT_NE(package_content_sha256({{"x", "1"}, {"x", "2"}}), package_content_sha256({{"x", "2"}, {"x", "1"}}));
}

TEST(ContentHash, TheDeclaredHashIsTrimmedAndLowerCasedBeforeComparing) {
    const PackageEntries entries = {{"a", "1"}};
    const std::string actual = package_content_sha256(entries);
    std::string upper = actual;
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The bytes E3 80 80 are U+3000, the ideographic space, so trimming goes beyond ASCII
    // whitespace.
    for (const std::string& declared : {actual, upper, "  " + actual + "\n", "\xE3\x80\x80" + actual}) {
        EXPECT_TRUE(check_content_hash({declared}, entries)) << declared;
    }
    // The text shows the declared hash after normalising: outer spaces gone, letters lowered, the
    // inner space kept. A hash one digit short or one too long gets the same text as one that
    // differs, with no separate length error.
    const std::pair<std::string, std::string> refused[] = {
        {" " + upper.substr(0, 10) + " " + upper.substr(10) + " ", actual.substr(0, 10) + " " + actual.substr(10)},
        {actual.substr(1), actual.substr(1)},
        {actual + "0", actual + "0"},
    };
    for (const auto& [declared, shown] : refused) {
        EXPECT_EQ(check_content_hash({declared}, entries).error(),
                  "SHA-256 не совпадает: ожидалось " + shown + ", получено " + actual);
    }
}

TEST(SignedText, BindsGameVersionHashAndSize) {
    // " ABC " is signed as "abc", in the same normal form the hash comparison uses, and an absent
    // size is written as 0.
    TvpkManifest header{" ABC ", "quiz", "1.0.0", std::nullopt, std::nullopt};
    EXPECT_EQ(signature_message(header),
              "schemaVersion:1;gameId:quiz;version:1.0.0;sdkVersion:1.0;sha256:abc;packageSize:0");
    header.package_size = 42;
    EXPECT_EQ(signature_message(header),
              "schemaVersion:1;gameId:quiz;version:1.0.0;sdkVersion:1.0;sha256:abc;packageSize:42");
}

TEST(Signature, EveryRefusalHasItsText) {
    TvpkManifest signed_header{"abc", "quiz", "1.0.0", 0, std::nullopt};
    sign_header(signed_header, trusted_keys().private_pem);
    const std::string value = *signed_header.signature->value;
    // Copies the signed header and replaces only signature and size. The default size of 0 is the
    // one that was signed, so a case that leaves it alone still matches the signed text.
    const auto with = [&](std::optional<TvpkSignature> signature, std::optional<std::uint64_t> size = 0) {
        TvpkManifest header = signed_header;
        header.signature = std::move(signature);
        header.package_size = size;
        return header;
    };
    // A well-formed signature over the very same text, made with a different private key, so only
    // the key can be the reason for its refusal.
    const std::string other_key_value = [&] {
        TvpkManifest header = signed_header;
        sign_header(header, stranger_keys().private_pem);
        return *header.signature->value;
    }();
    struct Case {
        const char* what;
        TvpkManifest header;
        std::string key;
        std::string error;  // empty: verifies
    };
    const std::string& key = trusted_keys().public_pem;
    const std::string unsigned_text = "Пакет не подписан (dev-подпись запрещена в release)";
    // An empty value is valid base64 for zero bytes, so it fails as a signature and not as base64.
    // The line break makes the length one more than a multiple of 4, and six characters without
    // padding are no multiple either, so both get the length text. Dropping the first 4 characters
    // keeps a valid length, so that value decodes and fails only in verification.
    const Case cases[] = {
        {"good", with(TvpkSignature{"rsa-sha256", value}), key, ""},
        {"absent size as zero", with(TvpkSignature{"rsa-sha256", value}, std::nullopt), key, ""},
        {"other size", with(TvpkSignature{"rsa-sha256", value}, 1), key, "Подпись пакета недействительна"},
        {"no signature", with(std::nullopt), key, unsigned_text},
        {"no algorithm", with(TvpkSignature{std::nullopt, value}), key, unsigned_text},
        {"empty algorithm", with(TvpkSignature{"", value}), key, unsigned_text},
        {"dev-unsigned", with(TvpkSignature{"dev-unsigned", value}), key, unsigned_text},
        {"upper case", with(TvpkSignature{"RSA-SHA256", value}), key, "Неизвестный алгоритм подписи: RSA-SHA256"},
        {"no value", with(TvpkSignature{"rsa-sha256", std::nullopt}), key,
         "TVPK.json: подпись rsa-sha256 не содержит value"},
        {"empty value", with(TvpkSignature{"rsa-sha256", ""}), key, "Подпись пакета недействительна"},
        {"line break", with(TvpkSignature{"rsa-sha256", value.substr(0, 64) + "\n" + value.substr(64)}), key,
         "Подпись не в base64: недопустимая длина"},
        {"no padding",
         with(TvpkSignature{"rsa-sha256",
                            "QUJD"
                            "QQ"}),
         key, "Подпись не в base64: недопустимая длина"},
        {"other key", with(TvpkSignature{"rsa-sha256", other_key_value}), key, "Подпись пакета недействительна"},
        {"short signature", with(TvpkSignature{"rsa-sha256", value.substr(4)}), key, "Подпись пакета недействительна"},
    };
    for (const auto& c : cases) {
        auto verified = verify_package_signature(c.header, c.key);
        EXPECT_EQ(verified ? std::string() : verified.error(), c.error) << c.what;
    }
}

TEST(Signature, AKeyThatIsNotAnRsaPublicKeyIsReportedAfterTheValue) {
    TvpkManifest header{"abc", "quiz", "1.0.0", 0, TvpkSignature{"rsa-sha256", "QUJD"}};
    // The value in the header decodes, so verification gets as far as the key. A private key in
    // PEM form is no substitute for the public one.
    for (const std::string& key : {std::string("not a key"), " " + trusted_keys().private_pem, std::string()}) {
        auto verified = verify_package_signature(header, key);
        ASSERT_FALSE(verified);
        EXPECT_EQ(verified.error().rfind("Некорректный публичный ключ: ", 0), 0u) << verified.error();
    }
    // Three characters are not valid base64, and that is reported although the key is bad too: the
    // value is decoded before the key is parsed.
    header.signature->value = "QUJ";
    EXPECT_EQ(verify_package_signature(header, "not a key").error(), "Подпись не в base64: недопустимая длина");
}

TEST(HexLower, WritesTwoDigitsPerByte) {
    // The length is given because the first byte is zero. 0x0F must keep its leading zero, and
    // bytes above 0x7F must still give exactly two digits.
    EXPECT_EQ(hex_lower(std::string("\x00\x0F\xA0\xFF", 4)), "000fa0ff");
    EXPECT_EQ(hex_lower(""), "");
}

}  // namespace
}  // namespace tarvelo::install
