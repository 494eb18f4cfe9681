#include "lib/stage/stage_window.hpp"

#include <cstdio>

#include "app_config.hpp"
#include "lib/dispatch/guards.hpp"

namespace tarvelo {

namespace {

CommandOutcome show_and_focus(platform::Desktop& desktop) {
    const std::string label(kStageLabel);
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
            if (auto reloaded = desktop.reload_window(kStageLabel); !reloaded) return command_error(reloaded.error());
        }
        return show_and_focus(desktop);
    }
    auto created = desktop.create_window(config::stage_window(), [&desktop] { desktop.emit("stage-closed", "null"); });
    if (!created) return command_error("Не удалось открыть окно сцены: " + created.error());
    return show_and_focus(desktop);
}

CommandOutcome close_stage_window_cmd(platform::Desktop& desktop) {
    if (!desktop.window_exists(kStageLabel)) return Json(nullptr);
    if (auto closed = desktop.close_window(kStageLabel); !closed) return command_error(closed.error());
    return Json(nullptr);
}

CommandOutcome reload_stage_window_cmd(platform::Desktop& desktop) {
    if (!desktop.window_exists(kStageLabel)) return Json(nullptr);
    if (auto reloaded = desktop.reload_window(kStageLabel); !reloaded) return command_error(reloaded.error());
    // The console asks once the page stopped answering, by itself or for the operator: the program's
    // log keeps each such end, where the console's own log goes with its page.
    std::fprintf(stderr,
                 "tarvelo: the stage page's web process was ended at the console's request; loading it again\n");
    return Json(nullptr);
}

CommandOutcome is_stage_open_cmd(const platform::Desktop& desktop) { return Json(desktop.window_exists(kStageLabel)); }

}  // namespace tarvelo
