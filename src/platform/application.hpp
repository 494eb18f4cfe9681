#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/http.hpp"

namespace tarvelo::platform {

// The application could not start (no display, for instance).
class StartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CommandHandler =
    std::function<void(Desktop& desktop, Caller caller, std::string name, std::string args_json, ReplyPtr reply)>;
// Sees each application event a page sent, once it has gone on to the pages; on the event-loop thread.
using EventWatch =
    std::function<void(Desktop& desktop, const Caller& sender, std::string_view event, std::string_view payload_json)>;

// Answers one scheme request; callable once, from any thread.
using SchemeResponder = std::function<void(HttpResponse)>;
using SchemeHandler = std::function<void(const HttpRequest& request, SchemeResponder respond)>;

// Who the application is, as the desktop shows it: the application's name (dialog titles, the
// window class), the program's name, the version, and the identifier that tells its entries apart
// in shared stores.
struct AppIdentity {
    std::string name;
    std::string program_name;
    std::string version;
    std::string identifier;
};

// Everything the application needs before its first window opens; built once, then read only.
struct AppContext {
    AppIdentity identity;
    WindowSpec main_window;
    // Serves the app's own pages at "tarvelo://localhost/<path>".
    std::function<HttpResponse(std::string_view path)> serve_page;
    // PNG images of the default window icon, smallest first.
    std::vector<std::string_view> icon_pngs;
    // Constants the bridge object hands the pages (addresses known only at run time).
    std::vector<std::pair<std::string, std::string>> bridge_constants;
    // The bridge's `fileUrl(path)` answers this followed by the path, each segment percent-encoded.
    std::string file_url_base;
    // Text of the rejection of a call that does not come from an app page with its page's secret.
    std::string refused_call_text;
    // Origins the pages show in frames (the games), as they are now; the app windows' top frames
    // never go there.
    std::function<std::vector<std::string>()> frame_origins;
    // Resolves the per-user data folder anew on each call.
    std::function<Expected<std::filesystem::path, std::string>()> data_dir;
    // Where the pages' storage and the web cache live.
    std::filesystem::path web_storage_dir;
    std::filesystem::path web_cache_dir;
    // Where the browser panels keep their sites' data (cookies, storage) across restarts, in a web
    // context of their own; empty when there is no such folder, and then nothing is kept.
    std::filesystem::path browser_storage_dir;
    std::filesystem::path browser_cache_dir;
};

class ApplicationBuilder {
public:
    ApplicationBuilder();
    ~ApplicationBuilder();
    ApplicationBuilder(const ApplicationBuilder&) = delete;
    ApplicationBuilder& operator=(const ApplicationBuilder&) = delete;

    void register_scheme(std::string scheme, SchemeHandler handler);
    void set_command_handler(CommandHandler handler);
    void set_event_watch(EventWatch watch);

    // Opens the main window and runs the event loop until the last window closes.
    // Returns the exit status; throws StartError when the desktop cannot be reached.
    int run(AppContext context);

private:
    struct Registrations;
    Registrations* registrations_;
};

}  // namespace tarvelo::platform
