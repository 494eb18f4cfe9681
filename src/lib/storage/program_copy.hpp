#pragma once

#include <cstddef>
#include <string>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// The most program text the host keeps; page storage holds no more either.
inline constexpr std::size_t kProgramCopyLimit = 8 * 1024 * 1024;

// The console's program, kept by the host in `program.json` of the data folder beside page
// storage. Page storage takes a write and drops it later without a word when the disk is full
// (it lands in another process); this copy is written whole, flushed and renamed into place, so a
// save that did not reach the disk is known at once and the last good copy stays.
CommandOutcome store_program_cmd(const platform::Desktop& desktop, const std::string& text);

// The kept program's text, or null when none is kept.
CommandOutcome stored_program_cmd(const platform::Desktop& desktop);

}  // namespace tarvelo
