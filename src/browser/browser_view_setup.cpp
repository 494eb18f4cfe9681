/*
 * Completes a view's spec with its page script and the rules for where pages may lead, matching
 * schemes as lower-case text.
 */
#include "browser/browser_view_setup.hpp"

#include "browser/browser_address.hpp"
#include "browser/browser_scripts.hpp"

namespace tarvelo::browser {

bool navigation_filter(std::string_view address) {
    const std::string_view scheme = address_scheme(address);
    return scheme == "http" || scheme == "https" || scheme == "about" || scheme == "data";
}

void new_window_handler(platform::BrowserViews& views, std::string_view label, std::string_view address) {
    const std::string_view scheme = address_scheme(address);
    // Stricter than navigation_filter: about and data addresses are dropped here.
    if (scheme != "http" && scheme != "https") return;
    if (!views.exists(label)) return;
    views.load(label, std::string(address));
}

platform::BrowserViewSpec configure_browser_webview(platform::BrowserViewSpec spec, platform::BrowserViews& views) {
    spec.init_script = std::string(audio_init_script());
    spec.allow_navigation = navigation_filter;
    // `label` is copied because `spec` is handed back to the caller, but `views` is held by
    // reference and must outlive the handler.
    spec.on_new_window = [&views, label = spec.label](std::string_view address) {
        new_window_handler(views, label, address);
    };
    return spec;
}

}  // namespace tarvelo::browser
