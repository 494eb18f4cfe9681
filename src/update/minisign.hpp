#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::update {

// An Ed25519 public key in minisign's form: the key id names which secret key signed.
struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

// The public-key text: an "untrusted comment:" line, then the Base64 key record ("Ed", id, key).
// A text of the Base64 line alone is accepted too.
Expected<MinisignKey, std::string> read_minisign_key(std::string_view text);

// The configured form: standard Base64 of the two-line public-key text.
Expected<MinisignKey, std::string> read_configured_minisign_key(std::string_view base64_text);

// A signature file: "untrusted comment: " line, the signature record ("Ed" signs the file itself,
// "ED" its BLAKE2b-512 hash), "trusted comment: " line and the global signature over the record's
// signature and the trusted comment. Read line by line as the minisign tool reads it: each line
// bounded as the tool bounds it, the trusted comment kept byte for byte (trailing spaces and tabs
// included; it ends at a "\r"), anything after the fourth line ignored.
struct MinisignSignature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

Expected<MinisignSignature, std::string> read_minisign_signature(std::string_view text);

// Checks that `key` made the signature and signed its trusted comment; the file is not looked at.
Expected<void, std::string> verify_minisign_comment(const MinisignSignature& signature, const MinisignKey& key);

// Checks `file` and the trusted comment against `key`. The legacy form needs the whole file in
// memory, so files above `legacy_limit` bytes are refused in that form; the prehashed form streams.
Expected<void, std::string> verify_minisign_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                                 const MinisignKey& key, std::uint64_t legacy_limit);

}  // namespace tarvelo::update
