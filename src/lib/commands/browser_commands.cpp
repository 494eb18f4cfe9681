/*
 * Routes the pages' browser commands to the functions that act on the embedded browser views. Each
 * row names the command, where it runs and its guard, and holds a lambda that turns the call's
 * arguments into a body to run afterwards. Most bodies return their outcome directly, while
 * opening and probing receive the call itself and answer through it. Every command carries the
 * parent's name, which picks out the view it concerns, and all rows share the same guard.
 */
#include "browser/browser_open.hpp"
#include "browser/browser_probe_command.hpp"
#include "browser/browser_view_commands.hpp"
#include "lib/commands/command_groups.hpp"

namespace tarvelo {

namespace {

using namespace browser;

// Each row reads its JSON arguments in order into locals (a lambda's own captures have no fixed
// order), then binds them; the browser guard runs after the reading.
const Command kBrowserCommands[] = {
    {"browser_open",
     Runs::later,
     Guard::browser_operator,
     {},
     [](CommandCall& call) -> LaterBody {
         // The empty braces above fill the place of an ordinary body, since a row that runs later
         // supplies its body in the field after it. Reading the arguments here, outside the
         // returned body, means a bad one is found before anything is opened.
         std::string parent = call.args().string("parent");
         std::string url = call.args().string("url");
         const double x = call.args().number("x");
         const double y = call.args().number("y");
         const double width = call.args().number("width");
         const double height = call.args().number("height");
         // Strings are moved and numbers copied into the body, because these locals are gone by
         // the time it runs.
         return [parent = std::move(parent), url = std::move(url), x, y, width, height](const CallPtr& later) {
             later->finish(browser_open_cmd(later->desktop(), parent, url, x, y, width, height));
         };
     }},
    {"browser_probe",
     Runs::later,
     Guard::browser_operator,
     {},
     [](CommandCall& call) -> LaterBody {
         return [parent = call.args().string("parent")](const CallPtr& later) {
             // The probe answers through a callback, which holds its own copy of `later` and so
             // does not lean on this body's frame.
             browser_probe_cmd(later->desktop().browser_views(), parent,
                               answering(later, [later](ProbeOutcome outcome) {
                                   // The outcome has two layers: an error fails the call, an empty
                                   // value answers null, and a text is the result itself.
                                   if (!outcome) return later->finish(unexpected(outcome.error()));
                                   if (!*outcome) return later->finish(Json(nullptr));
                                   // The first dereference opens the outcome and the second the
                                   // optional inside it. The text is handed over as JSON text, not
                                   // as a Json value, which would make it a quoted string.
                                   later->resolve_json_text(std::move(**outcome));
                               }));
         };
     }},
    {"browser_close", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         // A single argument has no reading order to keep, so it is read in the capture itself.
         // `views` is bound by reference here and in the rows below, so the desktop's views must
         // outlive the body.
         return [&views = call.desktop().browser_views(), parent = call.args().string("parent")] {
             return browser_close_cmd(views, parent);
         };
     }},
    {"browser_url", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         return [&views = call.desktop().browser_views(), parent = call.args().string("parent")] {
             return browser_url_cmd(views, parent);
         };
     }},
    {"browser_action", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         std::string parent = call.args().string("parent");
         std::string action = call.args().string("action");
         // The action goes on as plain text; this table does not check which actions exist.
         return [&views = call.desktop().browser_views(), parent = std::move(parent), action = std::move(action)] {
             return browser_action_cmd(views, parent, action);
         };
     }},
    {"browser_navigate", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         std::string parent = call.args().string("parent");
         std::string url = call.args().string("url");
         return [&views = call.desktop().browser_views(), parent = std::move(parent), url = std::move(url)] {
             return browser_navigate_cmd(views, parent, url);
         };
     }},
    {"browser_visible", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         std::string parent = call.args().string("parent");
         const bool visible = call.args().boolean("visible");
         return [&views = call.desktop().browser_views(), parent = std::move(parent), visible] {
             return browser_visible_cmd(views, parent, visible);
         };
     }},
    {"browser_bounds", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         std::string parent = call.args().string("parent");
         const double x = call.args().number("x");
         const double y = call.args().number("y");
         const double width = call.args().number("width");
         const double height = call.args().number("height");
         // The numbers go on as they were read, with no range check or rounding at this level.
         return [&views = call.desktop().browser_views(), parent = std::move(parent), x, y, width, height] {
             return browser_bounds_cmd(views, parent, x, y, width, height);
         };
     }},
    {"browser_audio", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         std::string parent = call.args().string("parent");
         const double volume = call.args().number("volume");
         const bool muted = call.args().boolean("muted");
         return [&views = call.desktop().browser_views(), parent = std::move(parent), volume, muted] {
             return browser_audio_cmd(views, parent, volume, muted);
         };
     }},
    {"browser_scroll_set", Runs::event_loop, Guard::browser_operator,
     [](CommandCall& call) -> Body {
         // The argument order here, parent first, also decides which bad argument is met first
         // when several are wrong.
         std::string parent = call.args().string("parent");
         const double rx = call.args().number("rx");
         const double ry = call.args().number("ry");
         return [&views = call.desktop().browser_views(), parent = std::move(parent), rx, ry] {
             return browser_scroll_set_cmd(views, parent, rx, ry);
         };
     }},
};

}  // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const Command> browser_commands() { return kBrowserCommands; }

}  // namespace tarvelo
