#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/browser_views.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace tarvelo::platform::gtk {

// Where an app window keeps its child web views: a pass-through GtkFixed over the window's own
// web view, in logical pixels.
struct ViewLayer {
    GtkWindow* window = nullptr;
    GtkFixed* layer = nullptr;
};

using ViewLayerLookup = std::function<std::optional<ViewLayer>(std::string_view window_label)>;

// Where the browser views keep their sites' data; empty folders keep nothing.
struct BrowserStorage {
    std::filesystem::path data;
    std::filesystem::path cache;
};

// Browser views over WebKitGTK. They share one web context of their own, apart from the app's:
// no app schemes, no command channel, their own folders for cookies and site storage (so logins
// survive a restart), downloads cancelled.
class GtkBrowserViews final : public BrowserViews {
public:
    GtkBrowserViews(ViewLayerLookup lookup, BrowserStorage storage);
    ~GtkBrowserViews() override;
    GtkBrowserViews(const GtkBrowserViews&) = delete;
    GtkBrowserViews& operator=(const GtkBrowserViews&) = delete;

    bool exists(std::string_view label) const override;
    DesktopResult create(BrowserViewSpec spec) override;
    std::optional<std::string> address(std::string_view label) const override;
    DesktopResult load(std::string_view label, const std::string& address) override;
    DesktopResult reload(std::string_view label) override;
    DesktopResult set_position(std::string_view label, double x, double y) override;
    DesktopResult set_size(std::string_view label, double width, double height) override;
    DesktopResult set_visible(std::string_view label, bool visible) override;
    DesktopResult close(std::string_view label) override;
    DesktopResult evaluate(std::string_view label, std::string_view script) override;
    DesktopResult evaluate_with_result(std::string_view label, std::string_view script,
                                       ScriptResultCallback on_result) override;
    Expected<LogicalSize, std::string> window_inner_size(std::string_view window_label) const override;
    void after(std::chrono::milliseconds delay, std::function<void()> work) override;

    struct View;

private:
    WebKitWebContext* browser_context();
    View* find(std::string_view label) const;
    void forget(const std::string& label);

    ViewLayerLookup lookup_;
    BrowserStorage storage_;
    GObjectPtr<WebKitWebContext> context_;
    std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
};

}  // namespace tarvelo::platform::gtk
