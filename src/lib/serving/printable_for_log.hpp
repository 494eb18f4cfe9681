#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// `text` as one harmless line for the error stream: every byte outside printable ASCII, and the
// backslash, written as "\xNN", so that a requested path can neither forge a line nor send the
// terminal an escape sequence.
std::string printable_for_log(std::string_view text);

}  // namespace tarvelo
