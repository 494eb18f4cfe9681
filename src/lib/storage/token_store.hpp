#pragma once

#include <string>

#include "base/command_error.hpp"
#include "platform/secret_store.hpp"

namespace tarvelo {

// The online service's access token in the system's secret store, beside the origin of the
// service that issued it. Where there is no store (or it fails) the answers say so and the
// pages keep the token themselves, so a login survives either way.

// {"available", "token", "origin"}: token and origin are null when nothing is kept.
CommandOutcome token_get_cmd(platform::SecretStore* store);
// true when the secret store now holds the token, false when the pages must keep it.
CommandOutcome token_set_cmd(platform::SecretStore* store, const std::string& token, const std::string& origin);
// true when the secret store could be reached and holds no token any more.
CommandOutcome token_clear_cmd(platform::SecretStore* store);

}  // namespace tarvelo
