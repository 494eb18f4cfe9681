/*
 * Binds command names to the functions that do the browser work. A row unpacks its arguments into
 * locals and hands them on together with the calling web view. Rows take one of two forms: those
 * given a CallPtr report through `finish` or `resolve_json_text`, which lets the probe answer
 * after its body has returned, while the others return their outcome directly. Values are passed
 * on as read here; clamping and the checks of `parent`, `action` and `url` belong to the called
 * functions.
 */
#include "browser/browser_open.hpp"
#include "browser/browser_probe_command.hpp"
#include "browser/browser_view_commands.hpp"
#include "lib/command_groups.hpp"

namespace tarvelo {

namespace {

using namespace browser;

// Every row reads the calling web view and then its JSON arguments in order, before the body's
// guard runs, so that a missing argument is refused first whoever calls.
const Command kBrowserCommands[] = {
    {"browser_open", {},
     [](CallPtr call) {
         const std::string& caller = call->webview();
         // The arguments go into named locals because C++ leaves the evaluation order of function
         // arguments open; reading them inside the call below could change which missing argument
         // is reported.
         const std::string parent = call->args().string("parent");
         const std::string url = call->args().string("url");
         const double x = call->args().number("x");
         const double y = call->args().number("y");
         const double width = call->args().number("width");
         const double height = call->args().number("height");
         call->finish(browser_open_cmd(call->desktop(), caller, parent, url, x, y, width, height));
     }},
    {"browser_probe", {},
     [](CallPtr call) {
         const std::string& caller = call->webview();
         const std::string parent = call->args().string("parent");
         // The callback holds its own copy of `call`, since the page's answer may arrive after
         // this body has returned.
         browser_probe_cmd(call->desktop().browser_views(), caller, parent, [call](ProbeOutcome outcome) {
             // An outcome has three cases: an error, an empty optional that becomes JSON null, and
             // text. The order matters, as `*outcome` may be read only once the error is ruled
             // out.
             if (!outcome) return call->finish(unexpected(outcome.error()));
             if (!*outcome) return call->finish(Json(nullptr));
             // The first `*` reaches the optional and the second its string, which is already JSON
             // text and so is not wrapped in a Json value.
             call->resolve_json_text(std::move(**outcome));
         });
     }},
    {"browser_close",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         return browser_close_cmd(call.desktop().browser_views(), caller, parent);
     }},
    {"browser_url",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         return browser_url_cmd(call.desktop().browser_views(), caller, parent);
     }},
    {"browser_action",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         const std::string action = call.args().string("action");
         return browser_action_cmd(call.desktop().browser_views(), caller, parent, action);
     }},
    {"browser_navigate",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         const std::string url = call.args().string("url");
         return browser_navigate_cmd(call.desktop().browser_views(), caller, parent, url);
     }},
    {"browser_visible",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         const bool visible = call.args().boolean("visible");
         return browser_visible_cmd(call.desktop().browser_views(), caller, parent, visible);
     }},
    {"browser_bounds",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         // Logical pixels, passed on as given: apply_browser_bounds raises a negative position to
         // 0 and a size below 1 to 1.
         const double x = call.args().number("x");
         const double y = call.args().number("y");
         const double width = call.args().number("width");
         const double height = call.args().number("height");
         return browser_bounds_cmd(call.desktop().browser_views(), caller, parent, x, y, width, height);
     }},
    {"browser_audio",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         const double volume = call.args().number("volume");
         const bool muted = call.args().boolean("muted");
         return browser_audio_cmd(call.desktop().browser_views(), caller, parent, volume, muted);
     }},
    {"browser_scroll_set",
     [](CommandCall& call) -> CommandOutcome {
         const std::string& caller = call.webview();
         const std::string parent = call.args().string("parent");
         const double rx = call.args().number("rx");
         const double ry = call.args().number("ry");
         return browser_scroll_set_cmd(call.desktop().browser_views(), caller, parent, rx, ry);
     }},
};

}  // namespace

// The span points at a static array, so it stays valid after the return.
std::span<const Command> browser_commands() { return kBrowserCommands; }

}  // namespace tarvelo
