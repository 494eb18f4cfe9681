/*
 * Builds small package archives in memory. A list of files is hashed and totalled into a header
 * record, text derived from that header is signed with an RSA key, and the files and the header's
 * JSON are then written out as an uncompressed ZIP. signed_package runs the whole path, but the
 * steps are also separate, so a test can alter the header or an entry between two of them. The
 * order matters: the header must be filled before it is signed, and turned into text only
 * afterwards, or the signature is missing from the package.
 */
#include "package_kit.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

#include "base/json.hpp"
#include "base/random.hpp"
#include "install/openssl_handles.hpp"
#include "install/package_entries.hpp"
#include "install/package_signature.hpp"

namespace tarvelo::testing {

namespace {

// Appends the lowest bytes first, as ZIP stores its numbers: put(out, 20, 2) adds 0x14 and then
// 0x00. Bits above the given width are dropped.
void put(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string bio_text(BIO* bio) {
    // The pointer leads into the BIO's own buffer, so the text is copied out while the BIO still
    // lives.
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::string stored_zip(const std::vector<ZipEntry>& entries) {
    std::string out;
    std::string central;
    for (const auto& entry : entries) {
        // Taken before this entry adds anything, so it is the position of the local header's
        // signature. With a first entry named "a" holding 3 bytes, the second starts at 30 + 1 + 3
        // = 34.
        const std::uint64_t offset = out.size();
        // A given size_field goes into both size fields while the data is still written whole, so
        // the declared and real lengths can disagree.
        const std::uint32_t size = entry.size_field.value_or(static_cast<std::uint32_t>(entry.data.size()));
        // These 26 bytes stand alike in the local header and the central directory, so they are
        // built once.
        std::string common;
        put(common, 20, 2);  // version needed
        put(common, entry.flags, 2);
        put(common, entry.method, 2);
        put(common, 0, 4);  // time and date
        put(common, 0, 4);  // CRC-32, never checked by the reader
        put(common, size, 4);
        put(common, size, 4);
        put(common, entry.name.size(), 2);
        put(common, 0, 2);  // extra length
        out += "PK\x03\x04";
        out += common;
        out += entry.name;
        out += entry.data;
        central += "PK\x01\x02";
        put(central, 20, 2);
        central += common;
        put(central, 0, 2 + 2 + 2 + 4);  // comment, disk, internal and external attributes
        put(central, offset, 4);
        central += entry.name;
    }
    // Must be read before the directory is appended, since the end record has to point at the
    // directory's start.
    const std::uint64_t central_offset = out.size();
    out += central;
    out += "PK\x05\x06";
    put(out, 0, 4);
    put(out, entries.size(), 2);
    put(out, entries.size(), 2);
    put(out, central.size(), 4);
    put(out, central_offset, 4);
    put(out, 0, 2);
    return out;
}

KeyPair generate_key_pair() {
    install::KeyPtr key(EVP_RSA_gen(2048));
    require(key != nullptr, "RSA key generation failed");
    install::BioPtr private_bio(BIO_new(BIO_s_mem()));
    install::BioPtr public_bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the PEM is plain and sign_header can read it
    // without asking for one.
    require(PEM_write_bio_PrivateKey(private_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
            "writing the private key failed");
    require(PEM_write_bio_PUBKEY(public_bio.get(), key.get()) == 1, "writing the public key failed");
    return {bio_text(private_bio.get()), bio_text(public_bio.get())};
}

// The signature stays unset here. Files of 3 and 4 bytes give a package size of 7; the header
// entry itself is not counted.
install::TvpkManifest header_for(const std::vector<PackageFile>& files, std::string_view game_id,
                                 std::string_view version) {
    install::PackageEntries entries;
    std::uint64_t total = 0;
    for (const auto& file : files) {
        entries.push_back({file.name, file.data});
        total += file.data.size();
    }
    install::TvpkManifest header;
    header.sha256 = install::package_content_sha256(entries);
    header.game_id = std::string(game_id);
    header.version = std::string(version);
    header.package_size = total;
    return header;
}

void sign_header(install::TvpkManifest& header, std::string_view private_pem) {
    // The BIO reads the caller's memory without copying it, so private_pem must stay alive until
    // the key is read.
    install::BioPtr bio(BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size())));
    install::KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    require(key != nullptr, "reading the private key failed");
    install::DigestContextPtr context(EVP_MD_CTX_new());
    require(EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1, "signing failed");
    const std::string message = install::signature_message(header);
    std::size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // With no output buffer this call only reports the largest possible signature length; the
    // second call writes the bytes and sets the true length, hence the resize.
    require(EVP_DigestSign(context.get(), nullptr, &length, bytes, message.size()) == 1, "signing failed");
    std::string signature(length, '\0');
    require(EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes,
                           message.size()) == 1,
            "signing failed");
    signature.resize(length);
    header.signature = install::TvpkSignature{"rsa-sha256", base64_encode(signature)};
}

// Unset fields are left out rather than written as null, so a test can produce a header that lacks
// one. A signature with neither part set becomes an empty object.
std::string header_text(const install::TvpkManifest& header) {
    Json json{{"sha256", header.sha256}};
    if (header.game_id) json["gameId"] = *header.game_id;
    if (header.version) json["version"] = *header.version;
    if (header.package_size) json["packageSize"] = *header.package_size;
    if (header.signature) {
        Json signature = Json::object();
        if (header.signature->algorithm) signature["algorithm"] = *header.signature->algorithm;
        if (header.signature->value) signature["value"] = *header.signature->value;
        json["signature"] = signature;
    }
    return json.dump(2);
}

std::string package_bytes(const std::vector<PackageFile>& files, std::string_view header) {
    std::vector<ZipEntry> entries;
    entries.reserve(files.size() + 1);
    for (const auto& file : files) entries.push_back({file.name, file.data});
    // The header text goes in as it stands, unparsed, so malformed text can be packed too.
    entries.push_back({std::string(install::kHeaderEntry), std::string(header)});
    return stored_zip(entries);
}

std::string signed_package(const std::vector<PackageFile>& files, std::string_view private_pem) {
    Json manifest;
    for (const auto& file : files) {
        // If several files bear the manifest's name, the last one counts.
        if (file.name == install::kManifestEntry) manifest = Json::parse(file.data);
    }
    auto header = header_for(files, manifest.value("id", ""), manifest.value("version", ""));
    sign_header(header, private_pem);
    return package_bytes(files, header_text(header));
}

}  // namespace tarvelo::testing
