/*
 * Joins the five command groups, in the order listed, into one vector on first use; every later
 * call returns a view of it.
 */
#include <vector>

#include "lib/commands/command_groups.hpp"

namespace tarvelo {

std::span<const Command> command_table() {
    static const std::vector<Command> table = [] {
        std::vector<Command> all;
        for (auto group :
             {host_commands(), game_commands(), browser_commands(), token_commands(), facility_commands()}) {
            all.insert(all.end(), group.begin(), group.end());
        }
        return all;
    }();
    return table;
}

}  // namespace tarvelo
