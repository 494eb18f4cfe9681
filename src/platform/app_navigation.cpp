#include "platform/app_navigation.hpp"

namespace tarvelo::platform {

namespace {

// `address` lies within `origin` ("scheme://host[:port]"): the origin is followed by the path, a
// query, a fragment or nothing, so "http://127.0.0.1:80@elsewhere/" is not within "http://127.0.0.1:80".
bool within_origin(std::string_view address, std::string_view origin) {
    if (origin.empty() || !address.starts_with(origin)) return false;
    if (address.size() == origin.size()) return true;
    const char next = address[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

}  // namespace

bool is_app_page(std::string_view address) { return address.starts_with(kAppPagesBase); }

bool NavigationPolicy::admits_frame(std::string_view address) {
    // Addresses come here as the engine parsed them, their scheme in lower case.
    constexpr std::string_view app_scheme = kAppPagesBase.substr(0, kAppPagesBase.find(':') + 1);
    return !address.starts_with(app_scheme);
}

NavigationPolicy::NavigationPolicy(std::vector<std::string> frame_origins)
    : frame_origins_([origins = std::move(frame_origins)] { return origins; }) {}

NavigationPolicy::NavigationPolicy(std::function<std::vector<std::string>()> frame_origins)
    : frame_origins_(std::move(frame_origins)) {}

bool NavigationPolicy::admits_request(std::string_view address) const {
    if (is_app_page(address)) return true;
    // Only a script of the app's own origin can make an object address of that origin.
    constexpr std::string_view object_prefix = "blob:";
    if (address.starts_with(object_prefix) && is_app_page(address.substr(object_prefix.size()))) return true;
    if (!frame_origins_) return false;
    for (const std::string& origin : frame_origins_()) {
        if (within_origin(address, origin)) return true;
    }
    return false;
}

}  // namespace tarvelo::platform
