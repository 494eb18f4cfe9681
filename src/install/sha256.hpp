#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/hex.hpp"

namespace tarvelo::install {

// An incremental SHA-256 (FIPS 180-4).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The 32-byte digest; the object is spent afterwards.
    std::string finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace tarvelo::install
