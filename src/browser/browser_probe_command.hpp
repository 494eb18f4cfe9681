#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/command_error.hpp"
#include "platform/browser_views.hpp"

namespace tarvelo::browser {

// The probe's reply: the record's JSON text, nothing for null, or a failure.
using ProbeOutcome = Expected<std::optional<std::string>, CommandError>;
using ProbeAnswer = std::function<void(ProbeOutcome)>;

// Asks the page in a browser view where it is scrolled and whether it plays sound. The answer
// comes later, from the event loop: the page's first answer, or null when the page does not
// answer within 1.2 s or its answer cannot be read. Nothing waits meanwhile, so probes overlap.
void browser_probe_cmd(platform::BrowserViews& views, std::string_view parent, ProbeAnswer answer);

// The page's answer as the reply gives it: the record, read directly or from a JSON string
// holding it, with `rx` and `ry` held to 0..1; nothing when it cannot be read.
std::optional<std::string> probe_reply(std::string_view answer);

}  // namespace tarvelo::browser
