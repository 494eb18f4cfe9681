#pragma once

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// Creates the stage window, or only shows and focuses the one that exists (its page is not
// reloaded, unless its web process has ended). Whoever later closes it, its destruction tells
// every page "stage-closed" once.
CommandOutcome open_stage_window_cmd(platform::Desktop& desktop);
// Sends the stage window a close request and answers at once; no stage window is no failure.
CommandOutcome close_stage_window_cmd(platform::Desktop& desktop);
// Loads the stage page afresh, also one that hangs, for the operator; no stage window is no failure.
CommandOutcome reload_stage_window_cmd(platform::Desktop& desktop);
// The console's own recovery of a silent stage page: the page is ended and loaded again only when
// it is blocked, a few times in a while. Answers {outcome}: "ended", "busy", "unknown", "spent" or
// "closed" (`platform::HungPageEnd`).
CommandOutcome end_hung_stage_page_cmd(platform::Desktop& desktop);
CommandOutcome is_stage_open_cmd(const platform::Desktop& desktop);

}  // namespace tarvelo
