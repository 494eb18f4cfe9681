#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/header_record.hpp"

namespace tarvelo::testing {

// One entry as a test wants it written; the fields past `data` craft faulty archives.
struct ZipEntry {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> size_field;  // written in place of the data's length
};

// Local headers with their data, then a central directory and end record as ZIP tools write them.
std::string stored_zip(const std::vector<ZipEntry>& entries);

struct KeyPair {
    std::string private_pem;
    std::string public_pem;
};
KeyPair generate_key_pair();

struct PackageFile {
    std::string name;
    std::string data;
};

// A header whose hash covers `files` and whose declared size is their total.
install::TvpkManifest header_for(const std::vector<PackageFile>& files, std::string_view game_id,
                                 std::string_view version);
// Signs the header's own signed text with rsa-sha256.
void sign_header(install::TvpkManifest& header, std::string_view private_pem);
std::string header_text(const install::TvpkManifest& header);

// The files, then the header entry.
std::string package_bytes(const std::vector<PackageFile>& files, std::string_view header);
// A complete signed package of these files, named by their manifest's id and version.
std::string signed_package(const std::vector<PackageFile>& files, std::string_view private_pem);

}  // namespace tarvelo::testing
