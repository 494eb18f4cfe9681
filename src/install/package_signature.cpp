/*
 * Ties a package's contents to a publisher's RSA key in two steps. check_content_hash recomputes
 * the hash over the entries and compares it with the header's; verify_package_signature checks the
 * signature over a line built from header fields, that hash among them. Neither step is enough
 * alone: the signature does not touch the entries, and the hash by itself says nothing of who made
 * it.
 */
#include "install/package_signature.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/base64.hpp"
#include "base/unicode_text.hpp"
#include "install/openssl_handles.hpp"
#include "install/sha256.hpp"

namespace tarvelo::install {

namespace {

// Used for both the comparison and the signed line, so case and surrounding white space in the
// header's hash affect neither.
std::string normalised_sha256(const TvpkManifest& header) { return to_lower_full(trim_white_space(header.sha256)); }

std::string last_openssl_error() {
    // ERR_get_error takes the oldest queued error; the rest are then cleared so that they cannot
    // show up in a later report.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    const char* reason = code ? ERR_reason_error_string(code) : nullptr;
    return reason ? reason : "неизвестная ошибка";
}

Expected<KeyPtr, std::string> parse_rsa_public_key(std::string_view pem) {
    // Drops errors left on this thread by earlier calls, so a failure below reports its own
    // reason.
    ERR_clear_error();
    // The BIO reads `pem` in place without copying, so the text must outlive it.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) return unexpected(last_openssl_error());
    // The PEM reader accepts other key types as well, such as EC, so the type is tested
    // separately.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return unexpected(std::string("ключ не является ключом RSA"));
    return key;
}

bool rsa_sha256_verifies(EVP_PKEY* key, std::string_view message, std::string_view signature) {
    // An RSA signature is as long as the modulus: 256 bytes for a 2048-bit key.
    if (signature.size() != static_cast<std::size_t>(EVP_PKEY_get_size(key))) return false;
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return false;
    const int verified =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(message.data()), message.size());
    ERR_clear_error();
    // A mismatch gives 0 and an error may give a negative value, which would count as true if used
    // as a bool.
    return verified == 1;
}

}  // namespace

std::string package_content_sha256(const PackageEntries& entries, const ReleaseBytes& done) {
    // Hashed in stretches, so no more than one stretch of a large entry is held at once.
    constexpr std::size_t kStretch = 4 << 20;
    std::vector<const PackageEntry*> hashed;
    hashed.reserve(entries.size());
    for (const auto& entry : entries) {
        // The header carries the expected hash, so it cannot be part of what is hashed.
        if (entry.name != kHeaderEntry) hashed.push_back(&entry);
    }
    // std::string compares as unsigned bytes through char_traits<char>.
    std::stable_sort(hashed.begin(), hashed.end(),
                     [](const PackageEntry* a, const PackageEntry* b) { return a->name < b->name; });
    Sha256 sha;
    for (const PackageEntry* entry : hashed) {
        sha.update(entry->name);
        // The explicit length is needed, since a view made from "\0" alone would be empty. The
        // zero byte marks where the name ends: without it, name "ab" with data "c" would hash like
        // name "a" with data "bc".
        sha.update(std::string_view("\0", 1));
        // substr shortens the last stretch: 10 MiB are fed as 4, 4 and 2 MiB. An empty entry adds
        // just its name and the zero byte.
        for (std::size_t at = 0; at < entry->data.size(); at += kStretch) {
            const std::string_view stretch = entry->data.substr(at, kStretch);
            sha.update(stretch);
            if (done) done(stretch);
        }
    }
    return hex_lower(sha.finish());
}

PackageCheck check_content_hash(const TvpkManifest& header, const PackageEntries& entries, const ReleaseBytes& done) {
    const std::string expected = normalised_sha256(header);
    const std::string actual = package_content_sha256(entries, done);
    if (expected == actual) return {};
    return unexpected("SHA-256 не совпадает: ожидалось " + expected + ", получено " + actual);
}

std::string signature_message(const TvpkManifest& header) {
    // The signature covers these exact bytes, so changing the order, a separator or a constant
    // would make existing signatures fail. An absent package size is written as 0.
    return "schemaVersion:1;gameId:" + header.game_id.value_or("") + ";version:" + header.version.value_or("") +
           ";sdkVersion:1.0;sha256:" + normalised_sha256(header) +
           ";packageSize:" + std::to_string(header.package_size.value_or(0));
}

PackageCheck verify_package_signature(const TvpkManifest& header, std::string_view public_key_pem) {
    // A missing signature or algorithm is treated as "dev-unsigned" and refused below. Past the
    // "rsa-sha256" test the signature is therefore known to be present, which the dereference of
    // header.signature relies on.
    const std::string algorithm =
        header.signature && header.signature->algorithm ? *header.signature->algorithm : "dev-unsigned";
    if (algorithm.empty() || algorithm == "dev-unsigned") {
        return unexpected(std::string("Пакет не подписан (dev-подпись запрещена в release)"));
    }
    if (algorithm != "rsa-sha256") return unexpected("Неизвестный алгоритм подписи: " + algorithm);
    if (!header.signature->value) return unexpected(std::string("TVPK.json: подпись rsa-sha256 не содержит value"));
    auto signature = base64_decode(*header.signature->value);
    if (!signature) return unexpected("Подпись не в base64: " + signature.error());
    auto key = parse_rsa_public_key(public_key_pem);
    if (!key) return unexpected("Некорректный публичный ключ: " + key.error());
    if (!rsa_sha256_verifies(key->get(), signature_message(header), *signature)) {
        return unexpected(std::string("Подпись пакета недействительна"));
    }
    return {};
}

}  // namespace tarvelo::install
