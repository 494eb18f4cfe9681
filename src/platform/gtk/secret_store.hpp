#pragma once

#include <memory>
#include <string>

#include "platform/secret_store.hpp"

namespace tarvelo::platform::gtk {

// The Secret Service through libsecret; entries are told apart by the application identifier.
std::unique_ptr<SecretStore> make_libsecret_store(std::string identifier);

}  // namespace tarvelo::platform::gtk
