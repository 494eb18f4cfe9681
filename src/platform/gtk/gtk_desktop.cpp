/*
 * Opens and runs the app's GTK windows, each a web view fed by custom URI schemes, inside a single
 * web context. A page's bridge message reaches on_page_message, which lets the window's channel
 * pass it to the command handler or to emit; answers travel back through the main loop. Window
 * records live in windows_ and their addresses are given to GTK and WebKit callbacks, so
 * forget_window detaches those before a record dies. A page whose process ends or stops is loaded
 * again in the same view. The constructor prepares the context and schemes first, then run()
 * creates the main window and enters the GTK loop.
 */
#include "platform/gtk/gtk_desktop.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/json_text.hpp"
#include "base/random.hpp"
#include "platform/app_navigation.hpp"
#include "platform/bridge_script.hpp"
#include "platform/gtk/app_downloads.hpp"
#include "platform/gtk/body_stream.hpp"
#include "platform/gtk/js_strings.hpp"
#include "platform/gtk/navigation_guard.hpp"
#include "platform/gtk/new_window_policy.hpp"
#include "platform/gtk/page_event_arguments.hpp"
#include "platform/gtk/page_extension.hpp"
#include "platform/gtk/render_path.hpp"
#include "platform/gtk/secret_store.hpp"
#include "platform/gtk/webkit_quirks.hpp"
#include "platform/page_recovery.hpp"
#include "platform/running_program.hpp"

namespace tarvelo::platform::gtk {

namespace {

constexpr const char* kAppScheme = "tarvelo";
// How often each page's main thread is read: the judgement of a silent page looks a few seconds back.
constexpr guint kActivityPeriodMs = 1000;

// Answers a page call through WebKit's reply object, as text only: the reply's error message
// carries text and no JavaScript value. A value belongs to a JavaScriptCore context, and WebKit
// gives up the context a message came in after ten idle seconds, then reads a later answer in a
// new one: a value of the old virtual machine read under the new one leaves the two sharing
// strings, and the program crashes when either is released. Commands that outlast ten seconds
// (a large package) are common. The worker thread never touches WebKit: the reply is held,
// answered and released on the main thread alone, in that order.
class PageReply final : public Reply {
public:
    // Takes a reference of its own, because the command may answer long after the signal that
    // delivered the reply has returned.
    explicit PageReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}

    // Runs on whichever thread drops the last ReplyPtr. The lambda copies the bare pointer, since
    // this object is gone by the time the main loop calls it.
    ~PageReply() override {
        post_to_main([reply = reply_] { webkit_script_message_reply_unref(reply); });
    }

    // Success and failure both leave through WebKit's error message path; the flag given to
    // reply_envelope, true here and false in reject, is what tells them apart. The page side
    // therefore has to open the envelope and can't go by whether its promise was rejected.
    void resolve(std::string json) override { answer(reply_envelope(true, json)); }
    void reject(std::string message) override { answer(reply_envelope(false, message)); }

private:
    // Queued before this object's release is, so the reply is still held when the answer runs.
    void answer(std::string envelope) {
        post_to_main([reply = reply_, envelope = std::move(envelope)] {
            webkit_script_message_reply_return_error_message(reply, envelope.c_str());
        });
    }

    WebKitScriptMessageReply* reply_;
};

// A bridge message as WebKit hands it over.
class JscMessage final : public PageMessage {
public:
    // Borrows the value without a reference, so the object is valid only while the signal that
    // delivered the message is running.
    explicit JscMessage(JSCValue* value) : value_(value) {}

    // Gives nothing for a message that isn't an object and for a property that is absent or of
    // another type: a number 5 is not turned into "5". The name is copied into a std::string
    // because a string_view need not end in a zero byte.
    std::optional<std::string> text(std::string_view name) const override {
        if (!jsc_value_is_object(value_)) return std::nullopt;
        GObjectPtr<JSCValue> property(jsc_value_object_get_property(value_, std::string(name).c_str()));
        if (!property || !jsc_value_is_string(property.get())) return std::nullopt;
        return js_string_bytes(property.get());
    }

private:
    JSCValue* value_;
};

// Finishes one scheme request, on the main thread. A response with a source is streamed from it;
// otherwise the body is copied into a memory stream, as the response is a local that dies when
// this returns while WebKit reads the stream later.
void respond(WebKitURISchemeRequest* request, HttpResponse response) {
    GObjectPtr<GInputStream> stream;
    if (response.source) {
        stream.reset(body_stream_new(response.source));
    } else {
        GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
        stream.reset(g_memory_input_stream_new_from_bytes(bytes));
        // The memory stream holds its own reference to the bytes, so ours is dropped here.
        g_bytes_unref(bytes);
    }
    // The size is told to WebKit apart from the stream, so body_size() has to agree with what the
    // stream yields.
    GObjectPtr<WebKitURISchemeResponse> answer(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body_size())));
    webkit_uri_scheme_response_set_status(answer.get(), response.status, nullptr);
    if (!response.content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
    }
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once an answer has headers WebKit reads its type from them alone; without it there, a
    // "nosniff" answer would have no type at all.
    if (!response.content_type.empty()) {
        soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
    }
    for (const auto& header : response.headers) {
        // Appending keeps repeated names as separate entries, where replacing would leave just the
        // last one.
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    }
    // The response takes over the headers, which is why they are not freed here.
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// Builds the name and version told to an automation client; the caller owns the result. Parts that
// can't be read stay 0: "2.5" gives 2.5.0, "2.5.1-beta" gives 2.5.1, and text that doesn't start
// with a number gives 0.0.0.
WebKitApplicationInfo* application_info(const AppIdentity& identity) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, identity.name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    return info;
}

// Copies the method, address, path and headers into a plain struct, so a scheme handler needs no
// WebKit types. The request's body is not read. The path comes without the query, which remains in
// uri.
HttpRequest read_request(WebKitURISchemeRequest* request) {
    HttpRequest out;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // WebKit may report no method, and a plain load is then taken as a GET.
    out.method = method ? method : "GET";
    out.uri = webkit_uri_scheme_request_get_uri(request);
    out.path = webkit_uri_scheme_request_get_path(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<HttpRequest*>(data)->headers.push_back({name, value});
            },
            &out);
    }
    return out;
}

}  // namespace

// One open window with its page and the state kept about that page. Signal handlers and the
// activity timer carry its address, so it lives on the heap behind a unique_ptr and must not be
// copied or moved to another place.
struct GtkDesktop::AppWindow {
    AppWindow(GtkDesktop& owner, std::string name)
        : desktop(&owner),
          label(std::move(name)),
          channel({owner.context_.bridge_constants, owner.context_.file_url_base, owner.context_.refused_call_text},
                  [] { return random_hex(32); }) {}

    GtkDesktop* desktop;
    std::string label;
    std::string address;          // the page the window was made for, loaded again after a crash
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    // Not referenced here: the window's widget tree owns the view once create_window has added it
    // to the overlay.
    WebKitWebView* view = nullptr;
    GtkWidget* overlay_layer = nullptr;  // pass-through layer for child web views
    // Our own reference, so that the message handler can still be disconnected while the widgets
    // are being torn down.
    GObjectPtr<WebKitUserContentManager> content;
    PageChannel channel;
    std::function<void()> on_destroyed;
    gulong message_handler = 0;
    // Asked by on_page_ended whether one more automatic reload is due; reset when reload_window is
    // called.
    PageRecovery recovery;
    // Set when the web process ends by itself, cleared by load_afresh. While it is set, emit skips
    // the page and its process is not looked up.
    bool page_gone = false;
    // The mark of the page's web process and the process found holding it.
    std::optional<PageMark> page_mark;
    std::optional<long> page_pid;
    // How much the page's main thread works, read every second, and how often the page was ended
    // for having stopped.
    PageActivity activity;
    // Runs from create_window until the record is dropped, and has to be removed before that,
    // since it is handed this record's address.
    guint activity_timer = 0;
    HungPageBudget hung_ends;
    // How the previous page ended, told to the page that replaces it so it can say so.
    std::string recovered_from;

    // Every load of an app page gets its own secret; any other document gets no bridge at all.
    void prepare_load(std::string_view address) {
        // Removal comes before the early return below, so a document that gets no bridge doesn't
        // inherit the script of the page before it.
        webkit_user_content_manager_remove_all_scripts(content.get());
        std::vector<std::pair<std::string, std::string>> extra;
        if (!recovered_from.empty()) extra.emplace_back("recoveredFrom", recovered_from);
        std::optional<UserScript> bridge = channel.begin_load(address, extra);
        if (!bridge) return;
        // The pointers borrow from the bridge's allow_list, which outlives the call that reads
        // them; WebKit expects the array to end in a null.
        std::vector<const char*> allow;
        for (const std::string& pattern : bridge->allow_list) allow.push_back(pattern.c_str());
        allow.push_back(nullptr);
        WebKitUserScript* script =
            webkit_user_script_new(bridge->source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(), nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        // The content manager keeps its own reference to the script.
        webkit_user_script_unref(script);
    }

    // The address the view reports now, or an empty string when it has none yet. It can differ
    // from the address field, which stays at the page the window was made for.
    std::string page_address() const {
        const char* uri = webkit_web_view_get_uri(view);
        return uri ? uri : "";
    }

    // Loads the window's first page, not the one it may have moved to since. The flag is cleared
    // before the load, so page_alive turns true as soon as the load is asked for, before the page
    // has arrived.
    void load_afresh() {
        page_gone = false;
        webkit_web_view_load_uri(view, address.c_str());
    }

    // The page's web process tells its mark as a page is made in it (page_process.hpp).
    void take_mark(WebKitUserMessage* message) {
        GVariant* body = webkit_user_message_get_parameters(message);
        if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(si)"))) return;
        const char* name = nullptr;
        gint32 fd = -1;
        // The "&s" form lends a pointer into body instead of copying, so name must not be kept
        // past this call.
        g_variant_get(body, "(&si)", &name, &fd);
        page_mark = platform::page_mark(name, fd);
        page_pid = page_mark ? marked_process("/proc", static_cast<long>(::getpid()), *page_mark) : std::nullopt;
        // Earlier readings may belong to another process, and its tick counts say nothing about
        // this one.
        activity.forget();
        // Without a process number marked_page_process gives nothing, so the timer records no
        // activity for this page.
        if (!page_pid) {
            std::fprintf(stderr, "tarvelo: the web process of window %s's page could not be found\n", label.c_str());
        }
    }
};

// The order in the body matters: the environment, the extension and the schemes are all settled
// here, before create_window makes the first view in this context.
GtkDesktop::GtkDesktop(AppContext context, CommandHandler on_command, EventWatch on_event,
                       std::vector<SchemeRegistration> schemes)
    : context_(std::move(context)),
      on_command_(std::move(on_command)),
      on_event_(std::move(on_event)),
      schemes_(std::move(schemes)),
      navigation_(context_.frame_origins),
      render_path_(context_.web_cache_dir / "render-path"),
      browser_views_(
          [this](std::string_view label) -> std::optional<ViewLayer> {
              // Looked up anew on each call, so a window closed in the meantime gives no layer
              // instead of a dangling pointer.
              auto it = windows_.find(label);
              if (it == windows_.end()) return std::nullopt;
              return ViewLayer{GTK_WINDOW(it->second->window), GTK_FIXED(it->second->overlay_layer)};
          },
          BrowserStorage{context_.browser_storage_dir, context_.browser_cache_dir}),
      secrets_(make_libsecret_store(context_.identity.identifier)),
      installed_program_(running_program_file()) {
    // Before the context can start a web process, which takes the environment as it is then.
    paint_on_processor_where_gl_is(display_gl_strings().renderer);
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", context_.web_storage_dir.c_str(), "base-cache-directory",
                                        context_.web_cache_dir.c_str(), nullptr));
    web_context_ = web_context_for(data.get());
    load_page_mark_extension(web_context_.get(), context_.web_cache_dir / "page-extension");
    register_schemes();
    route_app_downloads(web_context_.get(), std::string(kAppPagesBase));
    if (automation_requested()) start_automation_support();
}

// Detaches what is still pending before the members go. Both probe ids are zero when there is
// nothing to cancel, and main_view() is null if the main window has already been forgotten.
GtkDesktop::~GtkDesktop() {
    if (render_probe_timer_) g_source_remove(render_probe_timer_);
    if (WebKitWebView* view = main_view(); view && render_probe_wait_)
        g_signal_handler_disconnect(view, render_probe_wait_);
    for (auto& [label, window] : windows_) {
        if (window->message_handler) g_signal_handler_disconnect(window->content.get(), window->message_handler);
        // These handlers carry the address of navigation_, while those on the next line carry the
        // record's, so one call would not find both.
        g_signal_handlers_disconnect_by_data(window->view, &navigation_);
        g_signal_handlers_disconnect_by_data(window->view, window.get());
        g_source_remove(window->activity_timer);
    }
}

// Connects the app's own scheme and the registered ones to their handlers. An answer may come at
// once or later from another thread; either way it is posted to the main loop, where WebKit is
// called.
void GtkDesktop::register_schemes() {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    auto add = [&](const char* scheme, SchemeHandler* handler) {
        webkit_web_context_register_uri_scheme(
            web_context_.get(), scheme,
            [](WebKitURISchemeRequest* request, gpointer data) {
                auto* handler = static_cast<SchemeHandler*>(data);
                HttpRequest parsed = read_request(request);
                // Holds the request until the posted answer has been sent. The matching release is
                // in that answer, so a handler must call its responder exactly once: without a
                // call the request stays held, and a second call would release it twice.
                g_object_ref(request);
                (*handler)(parsed, [request](HttpResponse response) {
                    post_to_main([request, response = std::move(response)]() mutable {
                        respond(request, std::move(response));
                        g_object_unref(request);
                    });
                });
            },
            handler, [](gpointer data) { delete static_cast<SchemeHandler*>(data); });
        // Marked secure, the scheme doesn't count as mixed content in a secure page; marked CORS
        // enabled, it can be fetched from another origin under the usual CORS checks.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    };
    add(kAppScheme, new SchemeHandler([this](const HttpRequest& request, const SchemeResponder& answer) {
            answer(context_.serve_page(request.path));
        }));
    for (const auto& registration : schemes_) add(registration.scheme.c_str(), new SchemeHandler(registration.handler));
}

// Lets a WebDriver session attach to the app. Asked for a view, it gets the main window's existing
// one instead of a new one, which WebKit accepts because create_window built that view with the
// automation property set.
void GtkDesktop::start_automation_support() {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                         WebKitApplicationInfo* info =
                             application_info(static_cast<GtkDesktop*>(data)->context_.identity);
                         webkit_automation_session_set_application_info(session, info);
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                              return static_cast<GtkDesktop*>(data)->main_view();
                                          }),
                                          data);
                     }),
                     this);
}

// Null before the main window is created and after it is closed, so callers have to check.
WebKitWebView* GtkDesktop::main_view() const {
    auto it = windows_.find(context_.main_window.label);
    return it == windows_.end() ? nullptr : it->second->view;
}

Expected<std::filesystem::path, std::string> GtkDesktop::data_dir() const { return context_.data_dir(); }

bool GtkDesktop::window_exists(std::string_view label) const { return windows_.find(label) != windows_.end(); }

// Builds a window and starts loading its page, but leaves the window hidden until show_window. A
// label already in use is refused before anything is made. on_destroyed may be empty;
// forget_window calls it once the window is gone.
DesktopResult GtkDesktop::create_window(const WindowSpec& spec, std::function<void()> on_destroyed) {
    if (window_exists(spec.label)) return unexpected("окно «" + spec.label + "» уже существует");
    auto entry = std::make_unique<AppWindow>(*this, spec.label);
    AppWindow& w = *entry;
    w.on_destroyed = std::move(on_destroyed);
    w.content.reset(webkit_user_content_manager_new());
    // Registered before the view exists, so the page's first script already finds the channel. The
    // detail in the signal name below has to be this same channel name, or messages would not
    // arrive.
    webkit_user_content_manager_register_script_message_handler_with_reply(w.content.get(), kChannelName, nullptr);
    w.message_handler = g_signal_connect(
        w.content.get(), "script-message-with-reply-received::tarvelo",
        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
            auto* window = static_cast<AppWindow*>(data);
            window->desktop->on_page_message(*window, message, reply);
            // Tells WebKit the reply is being dealt with; PageReply holds its own reference and
            // may answer after this returns.
            return TRUE;
        }),
        &w);
    w.address = std::string(kAppPagesBase) + spec.page;
    // The view doesn't exist yet, so the address is passed in instead of being asked of it. When
    // the load starts, the handler below calls this again and replaces the script.
    w.prepare_load(w.address);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    disable_background_throttling(settings.get());
    render_path_.apply(settings.get());
    composite_damage_only_where_gl_is(settings.get(), display_gl_strings().renderer);
    // Page console output goes to the terminal only in an automation run.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), automation_requested());
    // Lets media start, with sound, before the user has touched the page.
    GObjectPtr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    w.view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager",
                                     w.content.get(), "settings", settings.get(), "website-policies", policies.get(),
                                     "is-controlled-by-automation", automation_requested(), nullptr));
    // Shown until the page paints its own background, which avoids a white flash. The parts come
    // to about 10, 12 and 17 of 255, a very dark blue.
    GdkRGBA black{0.04, 0.047, 0.067, 1.0};
    webkit_web_view_set_background_color(w.view, &black);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                         auto* window = static_cast<AppWindow*>(data);
                         // By now the view already reports the address being loaded, so the bridge
                         // is prepared for the new document and not for the one it replaces.
                         if (event == WEBKIT_LOAD_STARTED) window->prepare_load(window->page_address());
                         // Cleared at commit and not in prepare_load: a load that fails before it
                         // commits leaves the reason for the next attempt to report.
                         if (event == WEBKIT_LOAD_COMMITTED) window->recovered_from.clear();
                     }),
                     &w);
    g_signal_connect(w.view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
                         // An end we asked for is followed by our own load.
                         if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
                         auto* window = static_cast<AppWindow*>(data);
                         window->desktop->on_page_ended(*window, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                                     ? PageEnd::out_of_memory
                                                                     : PageEnd::crashed);
                     }),
                     &w);
    g_signal_connect(w.view, "user-message-received",
                     G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
                         if (webkit_user_message_get_name(message) != kPageMarkMessage) return FALSE;
                         static_cast<AppWindow*>(data)->take_mark(message);
                         return TRUE;
                     }),
                     &w);
    keep_on_app_pages(w.view, navigation_);
    hand_new_windows_to_desktop(w.view);
    // A page that closes itself destroys the GTK window, whose "destroy" handler below then drops
    // the record.
    g_signal_connect(w.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                         gtk_widget_destroy(static_cast<AppWindow*>(data)->window);
                     }),
                     &w);

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.window), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w.window), spec.width, spec.height);
    gtk_window_set_resizable(GTK_WINDOW(w.window), spec.resizable);
    // One positive limit is enough to set the hint, and the other is passed as it is: 800 by 0
    // holds the width at 800 and asks for no least height.
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = spec.min_width;
        geometry.min_height = spec.min_height;
        gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (spec.centered) gtk_window_set_position(GTK_WINDOW(w.window), GTK_WIN_POS_CENTER);
    // This setting belongs to the whole process, so one dark window makes the theme dark for the
    // others too, and nothing here turns it back.
    if (spec.dark) g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(w.view));
    w.overlay_layer = gtk_fixed_new();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), w.overlay_layer);
    // Without this the empty layer, lying above the page, would swallow clicks meant for it.
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), w.overlay_layer, TRUE);
    gtk_container_add(GTK_CONTAINER(w.window), overlay);
    g_signal_connect(w.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* window = static_cast<AppWindow*>(data);
                         window->desktop->forget_window(window->label);
                     }),
                     &w);

    webkit_web_view_load_uri(w.view, w.address.c_str());
    // Takes one reading a second. When the process or its ticks can't be read, the history is
    // dropped, so that a later judgement doesn't compare across the gap.
    w.activity_timer = g_timeout_add(
        kActivityPeriodMs,
        +[](gpointer data) -> gboolean {
            auto* window = static_cast<AppWindow*>(data);
            const auto pid = window->desktop->marked_page_process(*window);
            const auto ticks = pid ? main_thread_ticks("/proc", *pid) : std::nullopt;
            if (ticks) {
                window->activity.observe(PageActivity::Clock::now(), *pid, *ticks);
            } else {
                window->activity.forget();
            }
            return G_SOURCE_CONTINUE;
        },
        &w);
    // Shows the contents but not the window itself, so show_window needs to show just the top
    // level.
    gtk_widget_show_all(overlay);
    // Moves the pointer and not the record, so the addresses given to the callbacks above stay
    // right.
    windows_.emplace(spec.label, std::move(entry));
    return {};
}

// Runs from the window's "destroy" signal. The caller passes the record's own label by reference,
// so the record has to outlive the erase; the local pointer sees to that.
void GtkDesktop::forget_window(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    std::unique_ptr<AppWindow> window = std::move(it->second);
    // The entry leaves the map before on_destroyed runs, so that callback no longer finds the
    // window and may open another under the same label.
    windows_.erase(it);
    // The widgets outlive this record for a moment while GTK tears them down.
    g_signal_handler_disconnect(window->content.get(), window->message_handler);
    window->message_handler = 0;
    g_signal_handlers_disconnect_by_data(window->view, window.get());
    g_signal_handlers_disconnect_by_data(window->view, &navigation_);
    g_signal_handlers_disconnect_by_data(window->window, window.get());
    g_source_remove(window->activity_timer);
    if (window->on_destroyed) window->on_destroyed();
    // Checked after on_destroyed, so a window opened there keeps the program running.
    if (windows_.empty()) gtk_main_quit();
}

DesktopResult GtkDesktop::show_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return unexpected("окно «" + std::string(label) + "» не найдено");
    gtk_widget_show(it->second->window);
    return {};
}

DesktopResult GtkDesktop::focus_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return unexpected("окно «" + std::string(label) + "» не найдено");
    gtk_window_present(GTK_WINDOW(it->second->window));
    return {};
}

DesktopResult GtkDesktop::close_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return unexpected("окно «" + std::string(label) + "» не найдено");
    // Only asks for the close: GTK handles it later from the main loop, so success here doesn't
    // mean the window is gone, and its record stays until "destroy" arrives.
    gtk_window_close(GTK_WINDOW(it->second->window));
    return {};
}

// False for an unknown window as well as for one whose page has ended.
bool GtkDesktop::page_alive(std::string_view label) const {
    auto it = windows_.find(label);
    return it != windows_.end() && !it->second->page_gone;
}

// Reloads on request and tells whether the page was still running. The answer is taken before
// load_afresh, which clears the flag it is read from.
Expected<bool, std::string> GtkDesktop::reload_window(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return unexpected("окно «" + std::string(label) + "» не найдено");
    AppWindow& window = *it->second;
    // A reload that was asked for starts the count of automatic ones anew.
    window.recovery.reset();
    const bool running = !window.page_gone;
    // Reported to our handler as an end by API, which it ignores, so this end neither uses up a
    // recovery nor emits an event.
    if (running) webkit_web_view_terminate_web_process(window.view);
    window.load_afresh();
    return running;
}

// Ends the page only if it is judged to have stopped, by setting a fresh tick reading against
// those the timer has gathered. A closed window, an unknown state and a busy page each return
// early and leave the page alone.
HungPageEnd GtkDesktop::end_hung_page(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return HungPageEnd::closed;
    AppWindow& window = *it->second;
    const auto now = PageActivity::Clock::now();
    const auto pid = marked_page_process(window);
    const PageState state = window.activity.judge(now, pid, pid ? main_thread_ticks("/proc", *pid) : std::nullopt);
    if (state == PageState::unknown) return HungPageEnd::unknown;
    if (state == PageState::busy) return HungPageEnd::busy;
    // The budget is drawn on last, so asking about a busy or unknown page costs nothing.
    if (!window.hung_ends.take(now)) return HungPageEnd::spent;
    webkit_web_view_terminate_web_process(window.view);
    window.load_afresh();
    return HungPageEnd::ended;
}

// Tells the other pages that this one ended and, if recovery allows, loads it again.
void GtkDesktop::on_page_ended(AppWindow& window, PageEnd end) {
    // Set first, so that emit below skips the dead page.
    window.page_gone = true;
    const bool reload = window.recovery.should_reload(PageRecovery::Clock::now());
    const std::string reason = page_end_name(end);
    // Built by hand, with label and reason escaped. For a window named main the payload reads
    // {"label":"main","reason":...,"reloading":true}.
    std::string payload = "{\"label\":";
    append_json_string(payload, window.label);
    payload += ",\"reason\":";
    append_json_string(payload, reason);
    payload += reload ? ",\"reloading\":true}" : ",\"reloading\":false}";
    std::fprintf(stderr, "tarvelo: the page of window %s ended (%s)%s\n", window.label.c_str(), reason.c_str(),
                 reload ? "; loading it again" : "; left, it keeps ending");
    emit("web-process-ended", payload);
    if (!reload) return;
    // Kept only when a reload follows; prepare_load then puts it into the new page's script.
    window.recovered_from = reason;
    // WebKit is still tearing the old process down inside this signal; the load waits its turn.
    post_to_main([this, label = window.label] {
        // Looked up by label because the window may be closed before this runs. If reload_window
        // got there first, page_gone is already false and a second load is not started.
        auto it = windows_.find(label);
        if (it != windows_.end() && it->second->page_gone) it->second->load_afresh();
    });
}

void GtkDesktop::emit(std::string_view event, std::string_view payload_json) {
    // WebKit has read the arguments by the time each call returns; one copy serves every page.
    const GVariantPtr args = page_event_arguments(event, payload_json);
    for (auto& [label, window] : windows_) {
        // A page whose process has ended would only be woken by the call.
        if (window->page_gone) continue;
        // The argument names in this text must match the keys page_event_arguments sets. A
        // document without the bridge has no __tarveloDeliver and ignores the event. No callback
        // is given, so delivery is not confirmed.
        webkit_web_view_call_async_javascript_function(
            window->view, "if (window.__tarveloDeliver) window.__tarveloDeliver(event, payload);", -1, args.get(),
            nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

void GtkDesktop::restart() {
    // run() returns 0 for a restart and for an ordinary exit alike, so this flag is what sets them
    // apart.
    restart_requested_ = true;
    gtk_main_quit();
}

void GtkDesktop::run_on_worker(Worker worker, std::function<void()> work) { workers_.post(worker, std::move(work)); }

GlStrings GtkDesktop::display_gl() { return display_gl_strings(); }

std::optional<long> GtkDesktop::page_process(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? std::nullopt : marked_page_process(*it->second);
}

// Gives the process number only while it can still be shown to be the page's. The number is
// checked against the mark on each call, so one left over from before a reload yields nothing
// until the new page has sent its own mark.
std::optional<long> GtkDesktop::marked_page_process(const AppWindow& window) const {
    if (window.page_gone || !window.page_mark || !window.page_pid) return std::nullopt;
    // A number the kernel has given to another process since fails the check.
    if (!holds_mark("/proc", *window.page_pid, *window.page_mark)) return std::nullopt;
    return window.page_pid;
}

void GtkDesktop::run_on_main(std::function<void()> work) { post_to_main(std::move(work)); }

// Hands one message to the window's channel with two ways out, a command and an event. Both
// lambdas refer to the window, and the event one also to the borrowed message, so the event has to
// be delivered within this call.
void GtkDesktop::on_page_message(AppWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
    const ReplyPtr answer = std::make_shared<PageReply>(reply);
    const ChannelTargets targets{
        [this, &window](std::string name, std::string args, ReplyPtr call_reply) {
            on_command_(*this, Caller{window.label, window.label}, std::move(name), std::move(args),
                        std::move(call_reply));
        },
        [this, &window, message](std::string_view event, std::string_view payload) {
            // The page's own parser decides what is JSON, so every text a page can send as an event
            // is judged as the receiving pages will read it. It runs within the message's signal,
            // while the message's context is still the one WebKit uses.
            JSCContext* context = jsc_value_get_context(message);
            GObjectPtr<JSCValue> parsed(jsc_value_new_from_json(context, std::string(payload).c_str()));
            // A payload of {"a":1} passes, while {a:1} raises a syntax error and is refused
            // without reaching any page. The exception is cleared so that it doesn't linger in the
            // sending page's context.
            if (!parsed || jsc_context_get_exception(context)) {
                jsc_context_clear_exception(context);
                return false;
            }
            // Goes to all live pages, the sender included, before the optional watcher hears of
            // it.
            emit(event, payload);
            if (on_event_) on_event_(*this, Caller{window.label, window.label}, event, payload);
            return true;
        },
    };
    window.channel.receive(window.page_address(), JscMessage(message), answer, targets);
}

// The probe takes the machine for a few seconds: it waits until the console has loaded and had a
// moment to settle, so that it neither slows the start nor is slowed by it.
void GtkDesktop::probe_render_path_when_loaded() {
    WebKitWebView* view = main_view();
    if (!view) return;
    render_probe_wait_ = g_signal_connect(
        view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
            constexpr guint kSettleSeconds = 2;
            auto* desktop = static_cast<GtkDesktop*>(data);
            if (event != WEBKIT_LOAD_FINISHED) return;
            // Disconnected at the first finished load, so later reloads don't start the probe
            // again. The id is zeroed so that the destructor doesn't disconnect it a second time.
            g_signal_handler_disconnect(view, desktop->render_probe_wait_);
            desktop->render_probe_wait_ = 0;
            desktop->render_probe_timer_ = g_timeout_add_seconds(
                kSettleSeconds,
                +[](gpointer data) {
                    auto* desktop = static_cast<GtkDesktop*>(data);
                    // Returning G_SOURCE_REMOVE ends this timer, so its id is cleared to keep the
                    // destructor from removing a source that no longer exists.
                    desktop->render_probe_timer_ = 0;
                    desktop->render_path_.probe_if_unmeasured(desktop->web_context_.get(), [desktop] {
                        // Windows already open had their settings applied before the probe, so
                        // they are given them again; a window opened later gets them in
                        // create_window.
                        for (auto& [label, window] : desktop->windows_)
                            desktop->render_path_.apply(webkit_web_view_get_settings(window->view));
                    });
                    return G_SOURCE_REMOVE;
                },
                desktop);
        }),
        this);
}

// Failure to create the main window is thrown as StartError before the loop begins. The probe can
// be hooked up after the load was started, because the finished signal needs the loop to run.
// gtk_main returns after restart() or when the last window is forgotten.
int GtkDesktop::run() {
    if (auto created = create_window(context_.main_window, nullptr); !created) throw StartError(created.error());
    show_window(context_.main_window.label);
    focus_window(context_.main_window.label);
    probe_render_path_when_loaded();
    gtk_main();
    return 0;
}

}  // namespace tarvelo::platform::gtk
