#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "platform/page_recovery.hpp"

namespace tarvelo::platform {

// The same as the desktop's own: a failure carried as the text the pages will show.
using DesktopResult = Expected<void, std::string>;

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// A child web view for arbitrary web pages, placed over a window's own web view. It has its own
// web context: no command channel, none of the app's schemes, no share of the app's storage, and
// no downloads.
// Why a top-level page did not load, as far as it matters to whoever reads about it.
enum class LoadFailure { not_found, unreachable, insecure, other };

struct BrowserViewSpec {
    std::string label;
    std::string window_label;
    std::string address;                         // loaded at once
    double x = 0, y = 0, width = 1, height = 1;  // logical pixels within the window's client area
    std::string init_script;                     // runs at the start of every top-level document
    // Asked for every navigation of the view, with the address it is about to load.
    std::function<bool(std::string_view address)> allow_navigation;
    // Told of every page request for a new window; the window itself is always refused.
    std::function<void(std::string_view address)> on_new_window;
    // Told when a top-level page does not load (a stopped or replaced load is no failure); the
    // document it answers is shown in place of the engine's own error page, which is in English.
    std::function<std::string(std::string_view address, LoadFailure failure)> on_load_failed;
    // Told when the view's web process ended on its own (a crash, the memory limit) and whether
    // the view loads its address again. A view whose page keeps dying right after its loads is left:
    // the document answered here is shown in its place, under the same address, until a load.
    std::function<std::string(PageEnd end, bool reloading)> on_process_ended;
    // Keeps the view at the same fractions of its window whenever the window's size changes; the
    // fractions are taken again whenever the view's position or size is set.
    bool follow_window_size = false;
};

// Called with a script's value as JSON text, on the event-loop thread. It may be dropped without
// a call: when the script fails, yields no value, or its view goes away.
using ScriptResultCallback = std::function<void(std::string json)>;

// The browser views of the application, found by label; a view's entry goes when the view is
// destroyed, its window's closing included. Everything here runs on the event-loop thread.
class BrowserViews {
public:
    virtual ~BrowserViews() = default;

    virtual bool exists(std::string_view label) const = 0;
    virtual DesktopResult create(BrowserViewSpec spec) = 0;
    // The address the view shows now, or nothing when it cannot be read.
    virtual std::optional<std::string> address(std::string_view label) const = 0;
    virtual DesktopResult load(std::string_view label, const std::string& address) = 0;
    // Loads the view's page again; a page that did not load, or whose stand-in shows, is asked for
    // at its own address.
    virtual DesktopResult reload(std::string_view label) = 0;
    virtual DesktopResult set_position(std::string_view label, double x, double y) = 0;
    virtual DesktopResult set_size(std::string_view label, double width, double height) = 0;
    virtual DesktopResult set_visible(std::string_view label, bool visible) = 0;
    virtual DesktopResult close(std::string_view label) = 0;
    // Hands a script to the view's current top-level document; nothing waits for it to run.
    virtual DesktopResult evaluate(std::string_view label, std::string_view script) = 0;
    virtual DesktopResult evaluate_with_result(std::string_view label, std::string_view script,
                                               ScriptResultCallback on_result) = 0;

    // The client area of an app window in logical pixels.
    virtual Expected<LogicalSize, std::string> window_inner_size(std::string_view window_label) const = 0;

    // Runs `work` on the event-loop thread once `delay` has passed; nothing blocks meanwhile.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace tarvelo::platform
