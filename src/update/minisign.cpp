/*
 * Parses minisign public keys and signature files, and checks a file against them with OpenSSL's
 * Ed25519. A file check first compares key ids, then obtains the bytes that were signed (the file
 * or its hash), verifies the signature over them, and last verifies the global signature that ties
 * the trusted comment to it. Parsing proves nothing about origin: the trusted comment may be
 * relied on only after one of the two verify functions succeeds. Failures come back as error texts
 * meant for the user.
 */
#include "update/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "base/base64.hpp"
#include "base/system_io.hpp"

namespace tarvelo::update {

namespace {

// One deleter serves both OpenSSL types through its overloads, so early returns need no cleanup of
// their own.
struct OpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFree>;

// The key reader looks for this shorter form; the signature reader demands the one with the space
// after the colon.
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// Both records start with a two-letter algorithm and an eight-byte key id; the key record is 42
// bytes in all, the signature record 74.
constexpr std::size_t kKeyRecordSize = 2 + 8 + 32;
constexpr std::size_t kSignatureRecordSize = 2 + 8 + 64;
// The public key's text is ours, compiled in; far longer is no key.
constexpr std::size_t kMaxLine = 1024;
// The buffers minisign reads a signature file's four lines into (each holds one byte less of the
// line, "\n" included); a line that does not fit is refused, except the last, which is cut.
constexpr std::size_t kUntrustedLineBuffer = 1024;
// 74 bytes make 25 groups of three, so 100 Base64 characters; with the 3 added the buffer is 103,
// and a line may take 102 bytes with its "\n".
constexpr std::size_t kRecordLineBuffer = (kSignatureRecordSize + 2) / 3 * 4 + 1 + 2;
constexpr std::size_t kTrustedLineBuffer = 8192;
// 64 bytes give 88 characters and a buffer of 91.
constexpr std::size_t kGlobalLineBuffer = (64 + 2) / 3 * 4 + 1 + 2;

// Used for key texts only. Signature lines go through trim, which must keep trailing spaces.
std::string_view trim_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

// Splits at "\n"; a final line break is optional.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(trim_line_end(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// One line as the C library's fgets takes it into a buffer of `buffer` bytes: through the first
// "\n", at most `buffer` - 1 bytes. None once the text is used up.
std::optional<std::string_view> next_line(std::string_view& text, std::size_t buffer) {
    if (text.empty()) return std::nullopt;
    // Without a "\n", find gives the largest value and the buffer decides: 1024 allows an end of
    // 1022, so 1023 bytes. The rest of a longer line stays in the text for the next call.
    const std::size_t end = std::min(text.find('\n'), buffer - 2);
    const std::string_view line = text.substr(0, end + 1);
    text.remove_prefix(line.size());
    return line;
}

struct TrimmedLine {
    std::string_view text;
    bool complete = false;  // the line ended with its "\n" within the buffer
};

// minisign's trim over a C string: it ends at the first NUL, and every "\r" and "\n" in it ends it
// too; trailing spaces and tabs stay, for they are signed.
TrimmedLine trim(std::string_view line) {
    // The cut at the NUL comes first, so a line with a NUL before its "\n" counts as incomplete.
    // "a\rb\n" gives the text "a" and is complete.
    line = line.substr(0, line.find('\0'));
    return {line.substr(0, line.find_first_of("\r\n")), line.ends_with('\n')};
}

// Copies N bytes without looking at the source's length, so callers check the decoded size first.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& into, std::string_view from) {
    std::memcpy(into.data(), from.data(), N);
}

bool verify_ed25519(const MinisignKey& key, std::string_view message, const std::array<std::uint8_t, 64>& signature) {
    KeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.public_key.data(), key.public_key.size()));
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!pkey || !context) return false;
    // Ed25519 does its own hashing, so no digest is named here, even when the message is itself a
    // hash.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Ed25519 needs the message in one call. Only 1 means a match; 0 and negative results both
    // count as failure.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// What the record's signature covers: the whole file, or its BLAKE2b-512 hash.
Expected<std::string, std::string> signed_message(const std::filesystem::path& file, bool prehashed,
                                                  std::uint64_t legacy_limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return unexpected("Не удалось открыть файл обновления: " + file.string());
    if (!prehashed) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error) return unexpected("Не удалось открыть файл обновления: " + system_error_text(error));
        // Checked before the memory is taken; a file of exactly the limit still passes.
        if (size > legacy_limit)
            return unexpected(std::string("Подпись обновления старого вида для такого большого файла не принимается"));
        std::string whole(static_cast<std::size_t>(size), '\0');
        // A file that shrank since its size was taken gives a short read, which sets the fail
        // state and is refused.
        if (!in.read(whole.data(), static_cast<std::streamsize>(whole.size()))) {
            return unexpected(std::string("Не удалось прочитать файл обновления"));
        }
        return whole;
    }
    DigestContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_blake2b512(), nullptr) != 1) {
        return unexpected(std::string("BLAKE2b-512 недоступен"));
    }
    std::vector<char> chunk(1 << 16);
    // The last, shorter read ends the loop, but its bytes are still hashed because gcount is
    // looked at first.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() > 0) EVP_DigestUpdate(context.get(), chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets the fail bit too, so only the bad bit tells a real read error here.
    if (in.bad()) return unexpected(std::string("Не удалось прочитать файл обновления"));
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length);
    // Cuts the buffer to the digest's true length, 64 bytes for BLAKE2b-512, since every byte of
    // the string is verified.
    digest.resize(length);
    return digest;
}

}  // namespace

Expected<MinisignKey, std::string> read_minisign_key(std::string_view text) {
    const auto fault = [] { return unexpected(std::string("Открытый ключ обновлений повреждён")); };
    if (text.size() > 4 * kMaxLine) return fault();
    auto lines = split_lines(text);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
    // Just the Base64 line may be left: a first line that is no comment, or a third line, makes
    // the key invalid.
    if (lines.size() != 1) return fault();
    auto record = base64_decode(lines[0]);
    // The size check makes the fixed offsets below valid: id at 2, key at 10. Keys carry "Ed" even
    // when the signatures they check are of the prehashed kind.
    if (!record || record->size() != kKeyRecordSize || record->compare(0, 2, "Ed") != 0) return fault();
    MinisignKey key;
    copy_bytes(key.key_id, std::string_view(*record).substr(2, 8));
    copy_bytes(key.public_key, std::string_view(*record).substr(10, 32));
    return key;
}

// There are two layers of Base64: the outer one yields the key text, whose last line is decoded
// again.
Expected<MinisignKey, std::string> read_configured_minisign_key(std::string_view base64_text) {
    auto text = base64_decode(base64_text);
    if (!text) return unexpected(std::string("Открытый ключ обновлений повреждён"));
    return read_minisign_key(*text);
}

Expected<MinisignSignature, std::string> read_minisign_signature(std::string_view text) {
    const auto fault = [] { return unexpected(std::string("Подпись обновления повреждена")); };
    // Read as minisign reads its signature files, so that exactly what the tool accepts passes.
    const auto untrusted = next_line(text, kUntrustedLineBuffer);
    if (!untrusted) return fault();
    const TrimmedLine first = trim(*untrusted);
    if (!first.complete || !first.text.starts_with(kUntrustedPrefix)) return fault();
    const auto record_line = next_line(text, kRecordLineBuffer);
    if (!record_line) return fault();
    const TrimmedLine record_text = trim(*record_line);
    // Refuses a record line that is longer than its buffer or ends the text without a "\n".
    if (!record_text.complete) return fault();
    const auto trusted_line = next_line(text, kTrustedLineBuffer);
    // The prefix is removed before trimming because the global signature covers the comment's text
    // without it.
    if (!trusted_line || !trusted_line->starts_with(kTrusted)) return fault();
    const TrimmedLine trusted = trim(trusted_line->substr(kTrusted.size()));
    if (!trusted.complete) return fault();
    const auto global_line = next_line(text, kGlobalLineBuffer);
    if (!global_line) return fault();
    // What follows the fourth line is never read.

    auto record = base64_decode(record_text.text, Base64UnusedBits::any);
    // Completeness is not asked of the fourth line, so the file may end without a "\n"; a cut or
    // short line must still decode to 64 bytes.
    auto global = base64_decode(trim(*global_line).text, Base64UnusedBits::any);
    if (!record || !global || record->size() != kSignatureRecordSize || global->size() != 64) return fault();
    MinisignSignature signature;
    const std::string_view algorithm = std::string_view(*record).substr(0, 2);
    // The two algorithms differ only in the case of the second letter, so the comparison must stay
    // case-sensitive.
    if (algorithm == "ED") {
        signature.prehashed = true;
    } else if (algorithm != "Ed") {
        return fault();
    }
    copy_bytes(signature.key_id, std::string_view(*record).substr(2, 8));
    copy_bytes(signature.signature, std::string_view(*record).substr(10, 64));
    signature.trusted_comment = std::string(trusted.text);
    copy_bytes(signature.global_signature, *global);
    return signature;
}

Expected<void, std::string> verify_minisign_comment(const MinisignSignature& signature, const MinisignKey& key) {
    // The id only names a key and proves nothing; comparing it first lets a wrong key be told
    // apart from altered data.
    if (signature.key_id != key.key_id) return unexpected(std::string("Обновление подписано другим ключом"));
    // The signed bytes are the 64 of the file signature followed directly by the comment, so a
    // comment moved over from another signature fails.
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (!verify_ed25519(key, global, signature.global_signature)) {
        return unexpected(std::string("Доверенный комментарий подписи обновления изменён"));
    }
    return {};
}

Expected<void, std::string> verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                                 const MinisignKey& key, std::uint64_t legacy_limit) {
    // Compared before the file is opened, so a signature by another key costs no reading or
    // hashing.
    if (signature.key_id != key.key_id) return unexpected(std::string("Обновление подписано другим ключом"));
    auto message = signed_message(file, signature.prehashed, legacy_limit);
    if (!message) return unexpected(message.error());
    if (!verify_ed25519(key, *message, signature.signature)) {
        return unexpected(std::string("Подпись обновления не совпадает с файлом"));
    }
    // Success needs both signatures: a matching file with an altered comment is still refused.
    return verify_minisign_comment(signature, key);
}

}  // namespace tarvelo::update
