#include "platform/gtk/navigation_guard.hpp"

#include <algorithm>
#include <cstdio>

namespace tarvelo::platform::gtk {

namespace {

std::string_view request_address(WebKitURIRequest* request) {
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return uri ? uri : "";
}

bool admitted(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, const NavigationPolicy& policy) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // WebKit names no frame here (the frame name is empty for the top frame and for frames
            // alike), so this answer admits what any frame may load; the top frame is held below.
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            return policy.admits_request(request_address(webkit_navigation_action_get_request(action)));
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            // The view's "create" handler answers every new window: it never makes one, and hands a
            // clicked web address to the desktop (new_window_policy).
            return true;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            const std::string_view address = request_address(webkit_response_policy_decision_get_request(response));
            // The pages' policy says "frame-ancestors 'self'", but WebKit 2.50 never applies it (nor
            // X-Frame-Options) to an answer of a scheme of ours: its web process leaves that check
            // to the network process, which such answers never pass through. So the frames are
            // held here.
            if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
                return NavigationPolicy::admits_top_frame(address);
            }
            if (NavigationPolicy::admits_frame(address)) return true;
            // A refused frame shows nothing and tells its page nothing; the log says why.
            std::fprintf(stderr, "tarvelo: a frame was refused a page of the app: %.*s\n",
                         static_cast<int>(std::min<std::size_t>(address.size(), 300)), address.data());
            return false;
        }
    }
    return false;
}

}  // namespace

void keep_on_app_pages(WebKitWebView* view, const NavigationPolicy& policy) {
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer data) -> gboolean {
                         if (admitted(decision, type, *static_cast<const NavigationPolicy*>(data))) return FALSE;
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                     }),
                     const_cast<NavigationPolicy*>(&policy));
}

}  // namespace tarvelo::platform::gtk
