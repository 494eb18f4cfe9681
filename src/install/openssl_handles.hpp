#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

namespace tarvelo::install {

// Owners of the OpenSSL objects that key parsing and signature checks use.
struct OpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using BioPtr = std::unique_ptr<BIO, OpenSslFree>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFree>;

}  // namespace tarvelo::install
