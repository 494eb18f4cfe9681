#pragma once

#include <cstddef>
#include <string_view>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// The most program text the host keeps; page storage holds no more either.
inline constexpr std::size_t kProgramCopyLimit = 8 * 1024 * 1024;

// The pages' event that carries the console's messages to the stage, the program's sync among them.
inline constexpr std::string_view kStageCommandEvent = "tarvelo://stage-command";
// The host's word on its copy after each program sync: `{"error": null}`, or the error's text.
inline constexpr std::string_view kProgramCopyEvent = "program-copy";

// The console's program, kept by the host in `program.json` of the data folder beside page
// storage. Page storage takes a write and drops it later without a word when the disk is full
// (it lands in another process); this copy is written whole, flushed and renamed into place, so a
// save that did not reach the disk is known at once and the last good copy stays.
//
// The console sends its whole program to the stage after every change, and that sync passes the
// host: the copy is taken from it, so a change hands the program to the host once. Only the
// operator window's syncs count; the work runs on the short worker, in the order the syncs came,
// beside the reading of the copy.
void keep_program_from_sync(platform::Desktop& desktop, const platform::Caller& sender, std::string_view event,
                            std::string_view payload_json);

// The kept program's text, or null when none is kept.
CommandOutcome stored_program_cmd(const platform::Desktop& desktop);

// Page storage is written late by its engine, so a console that finds it without the program
// cannot tell a program lost from one never written; a start that found the program there can.
// The console says at each start whether page storage `holds` the program; the answer
// `{"held", "error"}` says whether it did at the start before, and why the mark could not be
// changed to this start's word (null when it was). The mark lives beside the copy, outside page
// storage, so that what empties page storage leaves it.
CommandOutcome page_storage_held_cmd(const platform::Desktop& desktop, bool holds);

}  // namespace tarvelo
