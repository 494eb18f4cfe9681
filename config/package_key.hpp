#pragma once

#include <string_view>

namespace tarvelo::config {

// The PEM public key that every game package's signature must verify against. Each program
// build compiles in exactly one; nothing takes a key from outside at run time.
std::string_view package_signing_key();

}  // namespace tarvelo::config
