#include "security.hpp"

#include <initializer_list>
#include <string_view>

#include "app_config.hpp"

namespace tarvelo::config {

namespace {

std::string directive(std::string_view name, std::initializer_list<std::string_view> sources) {
    std::string text(name);
    for (std::string_view source : sources) {
        if (source.empty()) continue;
        text += ' ';
        text += source;
    }
    return text;
}

}  // namespace

std::string service_wss_origin() {
    std::string_view origin = kServiceOrigin;
    constexpr std::string_view https = "https://";
    if (origin.substr(0, https.size()) == https) origin.remove_prefix(https.size());
    return "wss://" + std::string(origin);
}

std::string content_security_policy(const LoopbackOrigins& origins) {
    const std::string wss = service_wss_origin();
    const std::string_view files = origins.local_files;
    const std::string_view games = origins.games;
    const std::string directives[] = {
        directive("default-src", {"'self'"}),
        directive("img-src", {"'self'", files, "tvpk:", "data:", kServiceOrigin, "blob:"}),
        directive("media-src", {"'self'", files, "tvpk:", "blob:"}),
        directive("frame-src", {"tvpk:", games, "'self'"}),
        directive("connect-src", {"'self'", files, "tvpk:", games, kServiceOrigin, wss, "http://localhost:*",
                                  "http://127.0.0.1:*", "ws://localhost:*"}),
        directive("style-src", {"'self'", "'unsafe-inline'"}),
    };
    std::string policy;
    for (const auto& d : directives) {
        if (!policy.empty()) policy += "; ";
        policy += d;
    }
    return policy;
}

}  // namespace tarvelo::config
