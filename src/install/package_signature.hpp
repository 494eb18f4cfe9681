#pragma once

#include <string>
#include <string_view>

#include "install/header_record.hpp"
#include "install/package_entries.hpp"

namespace tarvelo::install {

// SHA-256 over every entry but the header, sorted by name bytes (stably), each fed as its name,
// one zero byte and its data; as 64 lower-case hexadecimal digits. `done` hears of every stretch
// of data once it is hashed.
std::string package_content_sha256(const PackageEntries& entries, const ReleaseBytes& done = {});

PackageCheck check_content_hash(const TvpkManifest& header, const PackageEntries& entries,
                                const ReleaseBytes& done = {});

// The one line that a package's signature covers. `gameId` and `version` must be present.
std::string signature_message(const TvpkManifest& header);

// RSASSA-PKCS1-v1_5 with SHA-256 over the signed text, against a PEM SubjectPublicKeyInfo.
PackageCheck verify_package_signature(const TvpkManifest& header, std::string_view public_key_pem);

}  // namespace tarvelo::install
