#pragma once

#include <string>

#include "base/expected.hpp"
#include "base/json.hpp"

namespace tarvelo {

// The failure of a command body: one text, shown to the operator as it stands.
struct CommandError {
    std::string message;
};

using CommandOutcome = Expected<Json, CommandError>;
using CommandCheck = Expected<void, CommandError>;

inline Unexpected<CommandError> command_error(std::string message) { return {CommandError{std::move(message)}}; }

}  // namespace tarvelo
