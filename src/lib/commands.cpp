/*
 * Joins four command groups into one vector on the first call; later calls return a view of the
 * same vector.
 */
#include <vector>

#include "lib/command_groups.hpp"

namespace tarvelo {

std::span<const Command> command_table() {
    static const std::vector<Command> table = [] {
        std::vector<Command> all;
        for (auto group : {host_commands(), game_commands(), browser_commands(), token_commands()}) all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return table;
}

}  // namespace tarvelo
