#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::platform {

// The system's store of secrets, reached over the session bus. Any failure, including a system
// without such a store, comes back as an error text; callers decide what it means to them.
// Calls may block (the store can ask the user to unlock it), so they run on a worker of their own.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret kept under `name`, or nothing when none is kept.
    virtual Expected<std::optional<std::string>, std::string> lookup(std::string_view name) = 0;
    virtual Expected<void, std::string> store(std::string_view name, std::string_view label,
                                              std::string_view secret) = 0;
    virtual Expected<void, std::string> remove(std::string_view name) = 0;
};

}  // namespace tarvelo::platform
