#include "lib/commands/command_groups.hpp"
#include "lib/storage/token_store.hpp"

namespace tarvelo {

namespace {

// The secret store may ask the user to unlock it, so these bodies wait on a worker of their own,
// in the order they came: a token stored and then asked for is the one given.
const Command kTokenCommands[] = {
    {"token_get", Runs::secret_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [store = call.desktop().secret_store()] { return token_get_cmd(store); };
     }},
    {"token_set", Runs::secret_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         std::string token = call.args().string("token");
         std::string origin = call.args().string("origin");
         return [store = call.desktop().secret_store(), token = std::move(token), origin = std::move(origin)] {
             return token_set_cmd(store, token, origin);
         };
     }},
    {"token_clear", Runs::secret_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [store = call.desktop().secret_store()] { return token_clear_cmd(store); };
     }},
};

}  // namespace

std::span<const Command> token_commands() { return kTokenCommands; }

}  // namespace tarvelo
