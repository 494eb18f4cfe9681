#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_navigation.hpp"
#include "platform/application.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_browser_views.hpp"
#include "platform/gtk/render_path.hpp"
#include "platform/gtk/soup_http_client.hpp"
#include "platform/page_channel.hpp"
#include "platform/page_process.hpp"
#include "platform/page_recovery.hpp"
#include "platform/serial_worker.hpp"

namespace tarvelo::platform::gtk {

struct SchemeRegistration {
    std::string scheme;
    SchemeHandler handler;
};

// The desktop over GTK 3 and WebKitGTK: the app's windows, each with its own web view found by
// label, one shared web context (so both pages share storage), the command channel and events.
class GtkDesktop final : public Desktop {
public:
    GtkDesktop(AppContext context, CommandHandler on_command, EventWatch on_event,
               std::vector<SchemeRegistration> schemes);
    ~GtkDesktop() override;

    // Opens the main window and runs the event loop until the last window is gone.
    int run();
    // Whether the loop ended because a page asked for a restart.
    bool restart_requested() const { return restart_requested_; }

    Expected<std::filesystem::path, std::string> data_dir() const override;
    bool window_exists(std::string_view label) const override;
    DesktopResult create_window(const WindowSpec& spec, std::function<void()> on_destroyed) override;
    DesktopResult show_window(std::string_view label) override;
    DesktopResult focus_window(std::string_view label) override;
    DesktopResult close_window(std::string_view label) override;
    bool page_alive(std::string_view label) const override;
    Expected<bool, std::string> reload_window(std::string_view label) override;
    HungPageEnd end_hung_page(std::string_view label) override;
    void emit(std::string_view event, std::string_view payload_json) override;
    std::optional<std::filesystem::path> downloads_dir() const override;
    void show_save_dialog(const SaveDialogOptions& options, std::function<void(SaveDialogAnswer)> done) override;
    void show_open_dialog(const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) override;
    void restart() override;
    void run_on_worker(Worker worker, std::function<void()> work) override;
    void run_on_main(std::function<void()> work) override;
    BrowserViews& browser_views() override { return browser_views_; }
    SecretStore* secret_store() override { return secrets_.get(); }
    HttpClient* http_client() override { return &http_; }
    GlStrings display_gl() override;
    std::optional<long> page_process(std::string_view label) const override;
    std::filesystem::path installed_program() const override { return installed_program_; }

    struct AppWindow;

private:
    void register_schemes();
    void start_automation_support();
    void on_page_message(AppWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
    void forget_window(const std::string& label);
    void on_page_ended(AppWindow& window, PageEnd end);
    std::optional<long> marked_page_process(const AppWindow& window) const;
    WebKitWebView* main_view() const;
    void probe_render_path_when_loaded();

    AppContext context_;
    CommandHandler on_command_;
    EventWatch on_event_;
    std::vector<SchemeRegistration> schemes_;
    GObjectPtr<WebKitWebContext> web_context_;
    std::map<std::string, std::unique_ptr<AppWindow>, std::less<>> windows_;
    NavigationPolicy navigation_;
    RenderPathChooser render_path_;
    GtkBrowserViews browser_views_;
    std::unique_ptr<SecretStore> secrets_;
    SoupHttpClient http_;
    std::filesystem::path installed_program_;
    bool restart_requested_ = false;
    gulong render_probe_wait_ = 0;
    guint render_probe_timer_ = 0;
    // Last, so that it goes first: the jobs still queued at the end run while the secret store,
    // the network client and the rest they use are still there.
    WorkerSet workers_;
};

}  // namespace tarvelo::platform::gtk
