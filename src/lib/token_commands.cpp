#include "lib/command_groups.hpp"
#include "lib/guards.hpp"
#include "lib/token_store.hpp"

namespace tarvelo {

namespace {

// Arguments are read by the caller before this runs, so a malformed call fails before the guard.
template <typename Body>
CommandOutcome for_operator(const std::string& window, Body body) {
    if (auto guard = require_operator(window); !guard) return unexpected(guard.error());
    return body();
}

// The secret store may ask the user to unlock it, so these bodies wait on the worker.
const Command kTokenCommands[] = {
    {"token_get",
     [](CommandCall& call) {
         return for_operator(call.window(), [&] { return token_get_cmd(call.desktop().secret_store()); });
     },
     {}, true},
    {"token_set",
     [](CommandCall& call) {
         const std::string& window = call.window();
         std::string token = call.args().string("token");
         std::string origin = call.args().string("origin");
         return for_operator(window, [&] { return token_set_cmd(call.desktop().secret_store(), token, origin); });
     },
     {}, true},
    {"token_clear",
     [](CommandCall& call) {
         return for_operator(call.window(), [&] { return token_clear_cmd(call.desktop().secret_store()); });
     },
     {}, true},
};

}  // namespace

std::span<const Command> token_commands() { return kTokenCommands; }

}  // namespace tarvelo
