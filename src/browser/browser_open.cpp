/*
 * Brings a page up in a window's browser view. The parent name is turned into a view label and the
 * address is normalised before anything is touched, so bad input leaves an existing view as it
 * was. An existing view is then reused and a missing one is built from a spec; both paths replace
 * the given rectangle with the stage window's size when the label is the stage's. Errors stop the
 * sequence where they occur, and steps already done are not undone.
 */
#include "browser/browser_open.hpp"

#include <algorithm>

#include "browser/browser_address.hpp"
#include "browser/browser_common.hpp"
#include "browser/browser_view_setup.hpp"
#include "browser/load_failure.hpp"
#include "browser/process_end.hpp"

namespace tarvelo::browser {

namespace {

Unexpected<CommandError> window_not_found(std::string_view parent) {
    return command_error("Окно «" + std::string(parent) + "» не найдено");
}

// The stage view sits at the origin with the stage window's logical inner size.
Expected<platform::LogicalSize, CommandError> stage_size(platform::Desktop& desktop, std::string_view parent) {
    // Checked first so that a missing window gets its own message, not that of the size query.
    if (!desktop.window_exists(parent)) return window_not_found(parent);
    auto size = desktop.browser_views().window_inner_size(parent);
    if (!size) return command_error(size.error());
    return *size;
}

// An unreadable or unparsable current address counts as different, so the caller loads the page
// anew.
bool shows_address(platform::BrowserViews& views, std::string_view label, const std::string& href) {
    const auto current = views.address(label);
    if (!current) return false;
    const auto parsed = parse_url(*current);
    return parsed && parsed->href == href;
}

CommandOutcome reuse(platform::Desktop& desktop, const std::string& label, std::string_view parent,
                     const std::string& href, double x, double y, double width, double height) {
    auto& views = desktop.browser_views();
    // Loading is skipped for the page already shown, so opening it again does not restart it.
    if (!shows_address(views, label, href)) {
        if (auto loaded = views.load(label, href); !loaded) return command_error(loaded.error());
    }
    if (label == kStageBrowser) {
        auto size = stage_size(desktop, parent);
        if (!size) return unexpected(size.error());
        x = 0, y = 0, width = size->width, height = size->height;
    }
    // Placed before being shown, so a hidden view does not appear at its old rectangle.
    if (auto placed = apply_browser_bounds(views, label, x, y, width, height); !placed) {
        return unexpected(placed.error());
    }
    if (auto shown = views.set_visible(label, true); !shown) return command_error(shown.error());
    return Json(nullptr);
}

CommandOutcome create(platform::Desktop& desktop, const std::string& label, std::string_view parent,
                      const std::string& href, double x, double y, double width, double height) {
    if (!desktop.window_exists(parent)) return window_not_found(parent);
    auto& views = desktop.browser_views();
    platform::BrowserViewSpec spec;
    spec.label = label;
    spec.window_label = std::string(parent);
    spec.address = href;
    // The label must be set by now: the new-window handler copies it from the spec.
    spec = configure_browser_webview(std::move(spec), views);
    spec.on_load_failed = load_failure_reporter(desktop, parent);
    spec.on_process_ended = process_end_reporter(desktop, parent);
    // The stage gets its own prefix below, but a failed size query is reported without either.
    std::string failure_prefix = "Не удалось открыть браузер: ";
    if (label == kStageBrowser) {
        auto size = stage_size(desktop, parent);
        if (!size) return unexpected(size.error());
        spec.follow_window_size = true;
        x = 0, y = 0, width = size->width, height = size->height;
        failure_prefix = "Не удалось открыть браузер на сцене: ";
    }
    // The same limits as in apply_browser_bounds: x -5 becomes 0 and width 0 becomes 1.
    spec.x = std::max(x, 0.0);
    spec.y = std::max(y, 0.0);
    spec.width = std::max(width, 1.0);
    spec.height = std::max(height, 1.0);
    if (auto created = views.create(std::move(spec)); !created) return command_error(failure_prefix + created.error());
    return Json(nullptr);
}

}  // namespace

CommandCheck apply_browser_bounds(platform::BrowserViews& views, std::string_view label, double x, double y,
                                  double width, double height) {
    // If the size call fails after this one succeeded, the new position stays.
    if (auto moved = views.set_position(label, std::max(x, 0.0), std::max(y, 0.0)); !moved) {
        return command_error(moved.error());
    }
    if (auto sized = views.set_size(label, std::max(width, 1.0), std::max(height, 1.0)); !sized) {
        return command_error(sized.error());
    }
    return {};
}

CommandOutcome browser_open_cmd(platform::Desktop& desktop, std::string_view parent, std::string_view url, double x,
                                double y, double width, double height) {
    auto label = browser_label_for_parent(parent);
    if (!label) return unexpected(label.error());
    auto address = normalize_browser_url(url);
    if (!address) return command_error(address.error());
    if (desktop.browser_views().exists(*label)) {
        return reuse(desktop, *label, parent, address->href, x, y, width, height);
    }
    return create(desktop, *label, parent, address->href, x, y, width, height);
}

}  // namespace tarvelo::browser
