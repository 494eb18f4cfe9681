/*
 * Wraps OpenSSL's digest context as an incremental hash: construct, update any number of times,
 * finish once.
 */
#include "install/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarvelo::install {

struct Sha256::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
    // A throw here leaks nothing, because context_ is already built and its destructor frees the
    // digest context.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is unavailable");
    }
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()); }

std::string Sha256::finish() {
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md, reinterpret_cast<unsigned char*>(digest.data()), &length);
    // The buffer has room for OpenSSL's largest digest and is cut to the 32 bytes written.
    digest.resize(length);
    return digest;
}

}  // namespace tarvelo::install
