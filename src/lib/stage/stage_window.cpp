/*
 * Carries out the commands that open, close, reload and query the stage window, which is always
 * addressed by the one label kStageLabel. No state is kept here: the desktop is asked anew each
 * time whether the window exists or how its page fares. Desktop failures in opening, closing and
 * reloading come back as command errors, while closing or reloading an absent window succeeds with
 * null.
 */
#include "lib/stage/stage_window.hpp"

#include <cstdio>

#include "app_config.hpp"
#include "lib/dispatch/guards.hpp"

namespace tarvelo {

namespace {

CommandOutcome show_and_focus(platform::Desktop& desktop) {
    const std::string label(kStageLabel);
    // Showing comes first, and if it fails no focus is attempted.
    if (auto shown = desktop.show_window(label); !shown) return command_error(shown.error());
    if (auto focused = desktop.focus_window(label); !focused) return command_error(focused.error());
    return Json(nullptr);
}

}  // namespace

CommandOutcome open_stage_window_cmd(platform::Desktop& desktop) {
    if (desktop.window_exists(kStageLabel)) {
        // A window whose page has died shows its last picture for ever; asking for the stage brings
        // the page back.
        if (!desktop.page_alive(kStageLabel)) {
            // The reload comes before showing, so a failure here returns without raising a window
            // whose page is dead.
            if (auto reloaded = desktop.reload_window(kStageLabel); !reloaded) return command_error(reloaded.error());
        }
        return show_and_focus(desktop);
    }
    // The callback keeps a reference to the desktop, which must therefore outlive the window. Its
    // payload "null" is JSON text, not a null pointer.
    auto created = desktop.create_window(config::stage_window(), [&desktop] { desktop.emit("stage-closed", "null"); });
    if (!created) return command_error("Не удалось открыть окно сцены: " + created.error());
    // An error from this step does not undo the creation: the window remains, and the next call
    // takes the branch for an existing one.
    return show_and_focus(desktop);
}

CommandOutcome close_stage_window_cmd(platform::Desktop& desktop) {
    if (!desktop.window_exists(kStageLabel)) return Json(nullptr);
    if (auto closed = desktop.close_window(kStageLabel); !closed) return command_error(closed.error());
    return Json(nullptr);
}

// The program's log keeps each end of the stage page, where the console's own log goes with its page.
CommandOutcome reload_stage_window_cmd(platform::Desktop& desktop) {
    if (!desktop.window_exists(kStageLabel)) return Json(nullptr);
    const auto reloaded = desktop.reload_window(kStageLabel);
    if (!reloaded) return command_error(reloaded.error());
    // The result carries a flag besides success: true means that this request ended a running
    // process, false that the process was already gone. Both cases load the page again and answer
    // null.
    std::fprintf(stderr, *reloaded ? "tarvelo: the stage page's web process was ended at the console's request (asked "
                                     "by the operator); loading it again\n"
                                   : "tarvelo: the stage page was loaded again at the console's request; its web "
                                     "process had already ended\n");
    return Json(nullptr);
}

CommandOutcome end_hung_stage_page_cmd(platform::Desktop& desktop) {
    using platform::HungPageEnd;
    // The preset covers the closed case, which therefore only breaks out of the switch below.
    const char* outcome = "closed";
    // Each result is a successful answer that the console tells apart by its outcome string; this
    // command returns no command error. Ended, unknown and spent also leave a line in the log,
    // whereas busy and closed pass silently.
    switch (desktop.end_hung_page(kStageLabel)) {
        case HungPageEnd::ended:
            outcome = "ended";
            std::fprintf(stderr,
                         "tarvelo: the stage page's web process was ended at the console's request (its main "
                         "thread had stopped); loading it again\n");
            break;
        case HungPageEnd::busy: outcome = "busy"; break;
        case HungPageEnd::unknown:
            outcome = "unknown";
            std::fprintf(stderr,
                         "tarvelo: the stage page is silent and its web process is not known; whether it hangs "
                         "is left to the operator\n");
            break;
        case HungPageEnd::spent:
            outcome = "spent";
            std::fprintf(stderr,
                         "tarvelo: the stage page has stopped again; it was ended too often lately, so it is "
                         "left to the operator\n");
            break;
        case HungPageEnd::closed: break;
    }
    return Json{{"outcome", outcome}};
}

CommandOutcome is_stage_open_cmd(const platform::Desktop& desktop) { return Json(desktop.window_exists(kStageLabel)); }

}  // namespace tarvelo
