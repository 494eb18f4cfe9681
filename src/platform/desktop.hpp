#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "platform/browser_views.hpp"
#include "platform/gl_renderer.hpp"
#include "platform/http_client.hpp"
#include "platform/secret_store.hpp"

namespace tarvelo::platform {

// A failure of the desktop layer, carried as the text the pages will show.
using DesktopResult = Expected<void, std::string>;

// Who sent a page call. `window_label` is set only when the calling web view is its window's
// own web view; a child web view placed inside a window has none.
struct Caller {
    std::string webview_label;
    std::optional<std::string> window_label;
};

// The one answer to a page call. It may be given from any thread, exactly once.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(std::string json) = 0;
    virtual void reject(std::string message) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

struct WindowSpec {
    std::string label;
    std::string page;  // an address within the app's own pages, such as "index.html?stage=1"
    std::string title;
    int width = 800;  // inner size in logical pixels
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool centered = false;
    bool resizable = true;
    bool dark = false;
};

// One file-type filter of a file dialog; extensions without their dot, matched in any letter case.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct SaveDialogOptions {
    std::string file_name;                        // offered in the dialog
    std::optional<std::filesystem::path> folder;  // where it starts; the dialog's default when absent
    std::optional<FileFilter> filter;
};
// The chosen path, nothing when the user cancels, or an error text when the choice is no local file.
using SaveDialogAnswer = Expected<std::optional<std::filesystem::path>, std::string>;

struct OpenDialogOptions {
    bool multiple = false;
    std::vector<FileFilter> filters;
};
using OpenDialogAnswer = Expected<std::optional<std::vector<std::filesystem::path>>, std::string>;

// What came of asking to end a silent page that may be hung.
enum class HungPageEnd {
    ended,    // its process was blocked: ended, and the page loads again
    busy,     // its main thread runs: it may yet answer, and is left
    unknown,  // its process is not known, so whether it is blocked cannot be told: left
    spent,    // blocked, but it was ended without the operator too often lately: left
    closed,   // there is no such window
};

// The threads that take work off the event loop, so that GTK keeps drawing both windows. Each runs
// its jobs one at a time, in the order they came, and jobs of different ones overlap: a short job
// never waits behind a long one of another kind, nor behind a prompt of the secret store.
enum class Worker {
    // Short work on the data folder: the device identity, the games list, the program's copy and
    // its marks.
    short_jobs,
    // Long file work: copying media in, installing and removing games, hashing, reading and saving
    // whole files. Games are installed and removed here alone, in the order they were asked.
    file_jobs,
    // The system's secret store, which may wait for the user to unlock it.
    secret_store,
};

// What the host's own code may ask of the desktop. Everything here is called on the event-loop
// thread unless it says otherwise; tests give a fake of it.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The per-user data folder, resolved anew on every call and not created.
    virtual Expected<std::filesystem::path, std::string> data_dir() const = 0;

    virtual bool window_exists(std::string_view label) const = 0;
    // `on_destroyed` runs once, on the event-loop thread, when the window is gone for good.
    virtual DesktopResult create_window(const WindowSpec& spec, std::function<void()> on_destroyed) = 0;
    virtual DesktopResult show_window(std::string_view label) = 0;
    virtual DesktopResult focus_window(std::string_view label) = 0;
    virtual DesktopResult close_window(std::string_view label) = 0;
    // Whether the window's page still has its web process; false after a crash that was not
    // followed by a reload.
    virtual bool page_alive(std::string_view label) const = 0;
    // Loads the window's page afresh, ending its web process first when it still runs (a page
    // stuck in a loop answers nothing else): true when a running process was ended. Someone asked
    // for it, so a page that kept dying gets a fresh series of reloads.
    virtual Expected<bool, std::string> reload_window(std::string_view label) = 0;
    // Ends the window's page and loads it afresh only when its process is blocked, its main thread
    // having used no processor time lately, and only a few times in a while (`HungPageEnd`).
    virtual HungPageEnd end_hung_page(std::string_view label) = 0;

    // Delivers an application event to every page of the app's own windows.
    virtual void emit(std::string_view event, std::string_view payload_json) = 0;

    // The user's Downloads folder, when the system names one.
    virtual std::optional<std::filesystem::path> downloads_dir() const = 0;
    // Native file dialogs. They return at once; `done` runs later on the event-loop thread, so
    // commands keep being answered while a dialog is open. The save dialog asks before replacing.
    virtual void show_save_dialog(const SaveDialogOptions& options, std::function<void(SaveDialogAnswer)> done) = 0;
    virtual void show_open_dialog(const OpenDialogOptions& options, std::function<void(OpenDialogAnswer)> done) = 0;

    // Ends the event loop and starts the program again.
    virtual void restart() = 0;

    // Safe from any thread: runs `work` on that worker, after the jobs it already holds.
    virtual void run_on_worker(Worker worker, std::function<void()> work) = 0;
    // Safe from any thread: runs `work` on the event-loop thread.
    virtual void run_on_main(std::function<void()> work) = 0;

    // The child web views that show web pages inside the app's windows.
    virtual BrowserViews& browser_views() = 0;
    // The system's secret store, or null where the desktop offers none.
    virtual SecretStore* secret_store() { return nullptr; }
    // Requests to the online service on the host's behalf, or null where the desktop has none.
    virtual HttpClient* http_client() { return nullptr; }
    // The display's OpenGL, read once on the event-loop thread: the pages' own WebGL names are
    // masked by the web view.
    virtual GlStrings display_gl() { return {}; }
    // The web process of the window's page, while it runs; nothing where the desktop cannot tell.
    virtual std::optional<long> page_process(std::string_view /*label*/) const { return std::nullopt; }
    // The program's own file as it was found at start-up: what an update replaces and a restart
    // starts (the running image may be an older file by then).
    virtual std::filesystem::path installed_program() const = 0;
};

}  // namespace tarvelo::platform
