#include "platform/gtk/gtk_browser_views.hpp"

#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/gtk/webkit_quirks.hpp"

namespace tarvelo::platform::gtk {

namespace {

// A data manager over the browser's own folders, its cookies kept in a database there (WebKitGTK
// keeps cookies in memory only unless told where to store them); with no folders, nothing is kept.
GObjectPtr<WebKitWebsiteDataManager> browser_data_manager(const BrowserStorage& storage) {
    if (storage.data.empty()) return GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", storage.data.c_str(), "base-cache-directory", storage.cache.c_str(), nullptr));
    const std::string cookies = (storage.data / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return manager;
}

// GTK places widgets in whole pixels and X11 stops at 32767; anything beyond, and anything that
// is not a number, is bounded here, where the logical values become GTK's.
int gtk_pixels(double value) {
    constexpr double kLargest = 32767;
    if (!(value > 0)) return 0;
    if (value > kLargest) return static_cast<int>(kLargest);
    return static_cast<int>(std::lround(value));
}

// Loads that were stopped or replaced (a new address, the navigation filter, a refused download)
// end as failures too; they are no news for anyone.
std::optional<LoadFailure> failure_of(const GError* error) {
    if (error == nullptr) return LoadFailure::other;
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return std::nullopt;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR) return std::nullopt;
    if (error->domain == G_RESOLVER_ERROR) return LoadFailure::not_found;
    if (error->domain == G_TLS_ERROR) return LoadFailure::insecure;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_TIMED_OUT:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_CONNECTION_CLOSED: return LoadFailure::unreachable;
            case G_IO_ERROR_CANCELLED: return std::nullopt;
            default: break;
        }
    }
    return LoadFailure::other;
}

// Answers a page's request as `answer` does, and tells the view that it was handled.
template <typename Request, void (*answer)(Request*)>
gboolean answer_at_once(WebKitWebView*, Request* request, gpointer) {
    answer(request);
    return TRUE;
}

// A page in a browser panel never speaks to the audience or the operator: whatever it asks that
// would open a window (or a box over the panel) is answered here at once, as a person would
// answer it by closing the window, and the page goes on.
void silence_page_requests(WebKitWebView* view, std::vector<gulong>& handlers) {
    handlers.push_back(g_signal_connect(
        view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer) -> gboolean {
            // An alert is dismissed, a confirm answers false, a prompt null (no text set); a page
            // that asks before it is left is let go.
            if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
            }
            return TRUE;
        }),
        nullptr));
    handlers.push_back(g_signal_connect(
        view, "permission-request",
        G_CALLBACK((answer_at_once<WebKitPermissionRequest, webkit_permission_request_deny>)), nullptr));
    handlers.push_back(g_signal_connect(
        view, "run-file-chooser",
        G_CALLBACK((answer_at_once<WebKitFileChooserRequest, webkit_file_chooser_request_cancel>)), nullptr));
    handlers.push_back(g_signal_connect(
        view, "run-color-chooser",
        G_CALLBACK((answer_at_once<WebKitColorChooserRequest, webkit_color_chooser_request_cancel>)), nullptr));
    handlers.push_back(g_signal_connect(
        view, "authenticate",
        G_CALLBACK((answer_at_once<WebKitAuthenticationRequest, webkit_authentication_request_cancel>)), nullptr));
    // The page is told that it cannot go full screen at all; handled means refused, should it ask
    // anyway: the window is not made full screen. Nor does a print dialog open.
    webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(view), FALSE);
    const auto refuse = G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean { return TRUE; });
    handlers.push_back(g_signal_connect(view, "enter-fullscreen", refuse, nullptr));
    handlers.push_back(g_signal_connect(
        view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean { return TRUE; }),
        nullptr));
}

DesktopResult not_found(std::string_view label) {
    return unexpected("веб-представление «" + std::string(label) + "» не найдено");
}

}  // namespace

struct GtkBrowserViews::View {
    GtkBrowserViews* owner = nullptr;
    std::string label;
    WebKitWebView* widget = nullptr;  // owned by its layer
    GtkWindow* window = nullptr;
    GObjectPtr<GtkFixed> layer;
    GObjectPtr<WebKitUserContentManager> content;
    std::function<bool(std::string_view)> allow_navigation;
    std::function<void(std::string_view)> on_new_window;
    std::function<std::string(std::string_view, LoadFailure)> on_load_failed;
    std::function<std::string(PageEnd, bool)> on_process_ended;
    ViewRecovery recovery;
    double x = 0, y = 0, width = 1, height = 1;
    bool follow_window_size = false;
    double fx = 0, fy = 0, fw = 1, fh = 1;  // fractions of the window, kept while following it
    int layer_width = 0, layer_height = 0;
    std::vector<gulong> view_handlers;
    gulong layer_handler = 0;
    // WebKit quirk: a load asked of a new view before its first load has committed (its web process is
    // still starting, slow on a busy machine) can be dropped with the first one, and the view is left
    // blank with no address. Such a load waits here until the first one has committed or failed, and
    // no longer than `first_load_wait`, so a first page that hangs does not hold the next one for good.
    static constexpr std::chrono::seconds first_load_wait{10};
    bool first_load_done = false;
    std::string load_after_first;

    LogicalSize window_size() const {
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        return {static_cast<double>(w), static_cast<double>(h)};
    }

    void take_fractions() {
        const LogicalSize size = window_size();
        if (size.width <= 0 || size.height <= 0) return;
        fx = x / size.width, fy = y / size.height, fw = width / size.width, fh = height / size.height;
    }

    void place() {
        gtk_fixed_move(layer.get(), GTK_WIDGET(widget), gtk_pixels(x), gtk_pixels(y));
        gtk_widget_set_size_request(GTK_WIDGET(widget), std::max(gtk_pixels(width), 1),
                                    std::max(gtk_pixels(height), 1));
    }

    // A load asked for from outside: the page gets a fresh series of reloads.
    void load_asked(const std::string& address) {
        recovery.asked();
        if (first_load_done) {
            webkit_web_view_load_uri(widget, address.c_str());
            return;
        }
        const bool waiting = !load_after_first.empty();
        load_after_first = address;
        if (!waiting) owner->after(first_load_wait, [owner = owner, name = label] { load_held(owner, name); });
    }

    void first_load_ended() {
        if (first_load_done) return;
        first_load_done = true;
        // Not from inside the first load's own signal.
        if (!load_after_first.empty()) post_to_main([owner = owner, name = label] { load_held(owner, name); });
    }

    // Looked up again: the view may have gone while the load waited.
    static void load_held(GtkBrowserViews* owner, const std::string& name) {
        View* view = owner->find(name);
        if (!view || view->load_after_first.empty()) return;
        view->first_load_done = true;
        const std::string address = std::exchange(view->load_after_first, {});
        webkit_web_view_load_uri(view->widget, address.c_str());
    }

    void process_ended(PageEnd end) {
        const char* uri = webkit_web_view_get_uri(widget);
        const AfterEnd next = recovery.ended(uri ? uri : "", PageRecovery::Clock::now());
        if (next == AfterEnd::ignore) return;
        const bool reloading = next == AfterEnd::reload;
        std::fprintf(stderr, "tarvelo: the page of browser view %s ended (%s)%s\n", label.c_str(),
                     page_end_name(end).c_str(), reloading ? "; loading it again" : "; left, it keeps ending");
        const std::string stand_in = on_process_ended ? on_process_ended(end, reloading) : std::string();
        if (reloading) {
            // WebKit is still tearing the old process down inside this signal; the load waits its
            // turn, and is dropped when the view went or was given a page meanwhile.
            post_to_main([owner = owner, name = label] {
                View* view = owner->find(name);
                if (view && view->recovery.take_reload()) {
                    webkit_web_view_load_uri(view->widget, view->recovery.address().c_str());
                }
            });
        } else if (!stand_in.empty()) {
            // Under the address it showed, so "reload" in the panel tries the page itself again.
            webkit_web_view_load_alternate_html(
                widget, stand_in.c_str(), recovery.address().empty() ? nullptr : recovery.address().c_str(), nullptr);
        }
    }

    void follow_window() {
        const LogicalSize size = window_size();
        x = fx * size.width, y = fy * size.height, width = fw * size.width, height = fh * size.height;
        place();
    }
};

GtkBrowserViews::GtkBrowserViews(ViewLayerLookup lookup, BrowserStorage storage)
    : lookup_(std::move(lookup)), storage_(std::move(storage)) {}

GtkBrowserViews::~GtkBrowserViews() {
    while (!views_.empty()) forget(views_.begin()->first);
}

WebKitWebContext* GtkBrowserViews::browser_context() {
    if (!context_) {
        context_ = web_context_for(browser_data_manager(storage_).get());
        g_signal_connect(context_.get(), "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                             webkit_download_cancel(download);
                         }),
                         nullptr);
    }
    return context_.get();
}

GtkBrowserViews::View* GtkBrowserViews::find(std::string_view label) const {
    auto it = views_.find(label);
    return it == views_.end() ? nullptr : it->second.get();
}

bool GtkBrowserViews::exists(std::string_view label) const { return find(label) != nullptr; }

void GtkBrowserViews::forget(const std::string& label) {
    auto it = views_.find(label);
    if (it == views_.end()) return;
    std::unique_ptr<View> view = std::move(it->second);
    views_.erase(it);
    for (gulong handler : view->view_handlers) g_signal_handler_disconnect(view->widget, handler);
    if (view->layer_handler) g_signal_handler_disconnect(view->layer.get(), view->layer_handler);
}

DesktopResult GtkBrowserViews::create(BrowserViewSpec spec) {
    if (exists(spec.label)) return unexpected("веб-представление «" + spec.label + "» уже существует");
    const auto parts = lookup_(spec.window_label);
    if (!parts) return unexpected("окно «" + spec.window_label + "» не найдено");

    auto view = std::make_unique<View>();
    View& v = *view;
    v.owner = this;
    v.label = spec.label;
    v.window = parts->window;
    v.layer = retain(parts->layer);
    v.allow_navigation = std::move(spec.allow_navigation);
    v.on_new_window = std::move(spec.on_new_window);
    v.on_load_failed = std::move(spec.on_load_failed);
    v.on_process_ended = std::move(spec.on_process_ended);
    v.x = spec.x, v.y = spec.y, v.width = spec.width, v.height = spec.height;
    v.follow_window_size = spec.follow_window_size;

    v.content.reset(webkit_user_content_manager_new());
    WebKitUserScript* script = webkit_user_script_new(spec.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(v.content.get(), script);
    webkit_user_script_unref(script);
    GObjectPtr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    v.widget =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", browser_context(), "user-content-manager",
                                     v.content.get(), "website-policies", policies.get(), nullptr));

    silence_page_requests(v.widget, v.view_handlers);
    v.view_handlers.push_back(g_signal_connect(
        v.widget, "decide-policy",
        G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) -> gboolean {
            auto* view = static_cast<View*>(data);
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
                // A response the view cannot show would become a download.
                if (!webkit_response_policy_decision_is_mime_type_supported(
                        WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;
            }
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const std::string address = uri ? uri : "";
            if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
                webkit_policy_decision_ignore(decision);
                if (view->on_new_window) view->on_new_window(address);
                return TRUE;
            }
            if (view->allow_navigation && !view->allow_navigation(address)) {
                webkit_policy_decision_ignore(decision);
                // A refused first load never commits: a load waiting for it goes now.
                view->first_load_ended();
                return TRUE;
            }
            return FALSE;
        }),
        &v));
    v.view_handlers.push_back(
        g_signal_connect(v.widget, "create",
                         G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
                             auto* view = static_cast<View*>(data);
                             const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                             if (view->on_new_window) view->on_new_window(uri ? uri : "");
                             return nullptr;
                         }),
                         &v));
    v.view_handlers.push_back(
        g_signal_connect(v.widget, "load-failed",
                         G_CALLBACK(+[](WebKitWebView* widget, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                        gpointer data) -> gboolean {
                             auto* view = static_cast<View*>(data);
                             view->first_load_ended();
                             const std::optional<LoadFailure> failure = failure_of(error);
                             if (!failure || !view->on_load_failed) return FALSE;
                             const std::string address = failing_uri ? failing_uri : "";
                             const std::string page = view->on_load_failed(address, *failure);
                             // The failed address stays the view's own, so reloading and following it still work.
                             webkit_web_view_load_alternate_html(widget, page.c_str(), failing_uri, nullptr);
                             return TRUE;
                         }),
                         &v));
    v.view_handlers.push_back(g_signal_connect(v.widget, "load-changed",
                                               G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                                   auto* view = static_cast<View*>(data);
                                                   if (event != WEBKIT_LOAD_COMMITTED) return;
                                                   view->first_load_ended();
                                                   view->recovery.committed();
                                               }),
                                               &v));
    v.view_handlers.push_back(g_signal_connect(
        v.widget, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
            // An end we asked for is followed by our own load.
            if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
            static_cast<View*>(data)->process_ended(
                reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::out_of_memory : PageEnd::crashed);
        }),
        &v));
    v.view_handlers.push_back(g_signal_connect(v.widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                                                   auto* view = static_cast<View*>(data);
                                                   view->owner->forget(view->label);
                                               }),
                                               &v));
    if (v.follow_window_size) {
        v.take_fractions();
        v.layer_handler = g_signal_connect(
            v.layer.get(), "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* allocation, gpointer data) {
                auto* view = static_cast<View*>(data);
                if (allocation->width == view->layer_width && allocation->height == view->layer_height) return;
                view->layer_width = allocation->width;
                view->layer_height = allocation->height;
                // Sizes are not changed in the middle of an allocation; the next turn places the view.
                post_to_main(
                    [owner = view->owner] {
                        for (auto& [label, view] : owner->views_) {
                            if (view->follow_window_size) view->follow_window();
                        }
                    },
                    G_PRIORITY_HIGH_IDLE);
            }),
            &v);
    }

    gtk_fixed_put(v.layer.get(), GTK_WIDGET(v.widget), gtk_pixels(v.x), gtk_pixels(v.y));
    v.place();
    gtk_widget_show(GTK_WIDGET(v.widget));
    webkit_web_view_load_uri(v.widget, spec.address.c_str());
    views_.emplace(spec.label, std::move(view));
    return {};
}

std::optional<std::string> GtkBrowserViews::address(std::string_view label) const {
    View* view = find(label);
    if (!view) return std::nullopt;
    if (!view->load_after_first.empty()) return view->load_after_first;
    const char* uri = webkit_web_view_get_uri(view->widget);
    if (!uri) return std::nullopt;
    return std::string(uri);
}

DesktopResult GtkBrowserViews::load(std::string_view label, const std::string& address) {
    View* view = find(label);
    if (!view) return not_found(label);
    view->load_asked(address);
    return {};
}

DesktopResult GtkBrowserViews::reload(std::string_view label) {
    View* view = find(label);
    if (!view) return not_found(label);
    // Asked for: a fresh series. The engine reloads an error page or a stand-in at the address it
    // stands in for, which a script's location.reload() in that document does not.
    view->recovery.asked();
    webkit_web_view_reload(view->widget);
    return {};
}

DesktopResult GtkBrowserViews::set_position(std::string_view label, double x, double y) {
    View* view = find(label);
    if (!view) return not_found(label);
    view->x = x, view->y = y;
    if (view->follow_window_size) view->take_fractions();
    view->place();
    return {};
}

DesktopResult GtkBrowserViews::set_size(std::string_view label, double width, double height) {
    View* view = find(label);
    if (!view) return not_found(label);
    view->width = width, view->height = height;
    if (view->follow_window_size) view->take_fractions();
    view->place();
    return {};
}

DesktopResult GtkBrowserViews::set_visible(std::string_view label, bool visible) {
    View* view = find(label);
    if (!view) return not_found(label);
    if (visible) {
        gtk_widget_show(GTK_WIDGET(view->widget));
    } else {
        gtk_widget_hide(GTK_WIDGET(view->widget));
    }
    return {};
}

DesktopResult GtkBrowserViews::close(std::string_view label) {
    View* view = find(label);
    if (!view) return not_found(label);
    gtk_widget_destroy(GTK_WIDGET(view->widget));
    return {};
}

DesktopResult GtkBrowserViews::evaluate(std::string_view label, std::string_view script) {
    View* view = find(label);
    if (!view) return not_found(label);
    webkit_web_view_evaluate_javascript(view->widget, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    return {};
}

DesktopResult GtkBrowserViews::evaluate_with_result(std::string_view label, std::string_view script,
                                                    ScriptResultCallback on_result) {
    View* view = find(label);
    if (!view) return not_found(label);
    auto* callback = new ScriptResultCallback(std::move(on_result));
    webkit_web_view_evaluate_javascript(
        view->widget, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ScriptResultCallback> callback(static_cast<ScriptResultCallback*>(data));
            GError* error = nullptr;
            GObjectPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
            if (error) {
                g_error_free(error);
                return;
            }
            if (!value || jsc_value_is_undefined(value.get())) return;
            char* json = jsc_value_to_json(value.get(), 0);
            if (!json) return;
            std::string text(json);
            g_free(json);
            (*callback)(std::move(text));
        },
        callback);
    return {};
}

Expected<LogicalSize, std::string> GtkBrowserViews::window_inner_size(std::string_view window_label) const {
    const auto parts = lookup_(window_label);
    if (!parts) return unexpected("окно «" + std::string(window_label) + "» не найдено");
    int w = 0, h = 0;
    gtk_window_get_size(parts->window, &w, &h);
    return LogicalSize{static_cast<double>(w), static_cast<double>(h)};
}

void GtkBrowserViews::after(std::chrono::milliseconds delay, std::function<void()> work) {
    auto* job = new std::function<void()>(std::move(work));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tarvelo::platform::gtk
