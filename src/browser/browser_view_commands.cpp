/*
 * Carries out requests on a browser view that may already be gone. Back, forward, stop, sound and
 * scrolling are done by scripts evaluated in the page, while loading, reloading, placing, showing
 * and closing use the view's own operations. Success is answered with JSON null, and so is a
 * missing view, so a caller cannot tell the two apart; only the address query returns a value. A
 * failed view operation becomes a command error made from its own error.
 */
#include "browser/browser_view_commands.hpp"

#include "browser/browser_address.hpp"
#include "browser/browser_common.hpp"
#include "browser/browser_open.hpp"
#include "browser/browser_scripts.hpp"
#include "browser/url_parser.hpp"

namespace tarvelo::browser {

namespace {

// Gives a view operation's result the command's form: its error, or null for success.
CommandOutcome null_or_error(const platform::DesktopResult& result) {
    if (!result) return command_error(result.error());
    return Json(nullptr);
}

// Evaluates a script built before the lookup; a missing view drops it unevaluated.
CommandOutcome evaluate_if_open(platform::BrowserViews& views, const std::string& label, std::string_view script) {
    if (!views.exists(label)) return Json(nullptr);
    return null_or_error(views.evaluate(label, script));
}

// A null pointer means an unknown action. "reload" is not listed because browser_action_cmd
// handles it before asking here.
const char* action_script(std::string_view action) {
    if (action == "back") return "history.back()";
    if (action == "forward") return "history.forward()";
    if (action == "stop") return "window.stop()";
    return nullptr;
}

}  // namespace

CommandOutcome browser_url_cmd(platform::BrowserViews& views, std::string_view parent) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    if (!views.exists(*label)) return Json(nullptr);
    const auto current = views.address(*label);
    // A view whose address cannot be read or parsed answers null, not an error.
    if (!current) return Json(nullptr);
    const auto parsed = parse_url(*current);
    if (!parsed) return Json(nullptr);
    return Json(parsed->href);
}

CommandOutcome browser_navigate_cmd(platform::BrowserViews& views, std::string_view parent, std::string_view url) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    auto address = normalize_browser_url(url);
    // Checked before the lookup, so a bad address is an error even when the view is closed.
    if (!address) return command_error(address.error());
    if (!views.exists(*label)) return Json(nullptr);
    return null_or_error(views.load(*label, address->href));
}

CommandOutcome browser_action_cmd(platform::BrowserViews& views, std::string_view parent, std::string_view action) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    if (action == "reload") {
        if (!views.exists(*label)) return Json(nullptr);
        return null_or_error(views.reload(*label));
    }
    const char* script = action_script(action);
    // An unknown action fails even with the view closed, as this comes before the lookup.
    if (!script) return command_error("Неизвестное действие браузера: " + std::string(action));
    return evaluate_if_open(views, *label, script);
}

CommandOutcome browser_bounds_cmd(platform::BrowserViews& views, std::string_view parent, double x, double y,
                                  double width, double height) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    if (!views.exists(*label)) return Json(nullptr);
    if (auto placed = apply_browser_bounds(views, *label, x, y, width, height); !placed) {
        return unexpected(placed.error());
    }
    return Json(nullptr);
}

CommandOutcome browser_visible_cmd(platform::BrowserViews& views, std::string_view parent, bool visible) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    if (!views.exists(*label)) return Json(nullptr);
    // Hiding does not close the view; browser_open_cmd finds it again and shows it.
    return null_or_error(views.set_visible(*label, visible));
}

CommandOutcome browser_close_cmd(platform::BrowserViews& views, std::string_view parent) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    if (!views.exists(*label)) return Json(nullptr);
    return null_or_error(views.close(*label));
}

CommandOutcome browser_audio_cmd(platform::BrowserViews& views, std::string_view parent, double volume, bool muted) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    // Volume 1.7 becomes 1 and -0.2 becomes 0. The temporary script string lives until the call
    // returns, so it can be passed as a string_view.
    return evaluate_if_open(views, *label, audio_apply_script(clamp_unit(volume), muted));
}

CommandOutcome browser_scroll_set_cmd(platform::BrowserViews& views, std::string_view parent, double rx, double ry) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    // Fractions outside 0..1 are held to the nearest end, so `ry` 1.5 scrolls to the bottom.
    return evaluate_if_open(views, *label, scroll_set_script(clamp_unit(rx), clamp_unit(ry)));
}

}  // namespace tarvelo::browser
