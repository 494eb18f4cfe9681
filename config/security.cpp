#include "security.hpp"

#include <initializer_list>
#include <regex>

#include "app_config.hpp"

namespace tarvelo::config {

namespace {

// No variable of a test run is anywhere near this long; a longer one is no list of origins.
constexpr std::size_t kMaxVariableLength = 4096;

using Sources = std::initializer_list<std::string_view>;

void add_source(std::string& text, std::string_view source) {
    if (source.empty()) return;
    text += ' ';
    text += source;
}

std::string directive(std::string_view name, Sources sources, const std::vector<std::string>& more = {}) {
    std::string text(name);
    for (std::string_view source : sources) add_source(text, source);
    for (const std::string& source : more) add_source(text, source);
    return text;
}

// A directive whose list of loopback origins sits between fixed sources.
std::string directive(std::string_view name, Sources before, const std::vector<std::string>& origins, Sources after,
                      const std::vector<std::string>& more = {}) {
    std::string text = directive(name, before, origins);
    for (std::string_view source : after) add_source(text, source);
    for (const std::string& source : more) add_source(text, source);
    return text;
}

bool valid_port(const std::string& digits) { return !digits.empty() && std::stoul(digits) <= 65535; }

bool is_service_origin(const std::string& text) {
    static const std::regex form(R"(https?://[a-z0-9]([a-z0-9.-]*[a-z0-9])?(:([1-9][0-9]{0,4}))?)");
    std::smatch match;
    return std::regex_match(text, match, form) && (!match[2].matched || valid_port(match[3].str()));
}

bool is_loopback_origin(const std::string& text) {
    static const std::regex form(R"((http|ws)://(127\.0\.0\.1|localhost):([1-9][0-9]{0,4}))");
    std::smatch match;
    return std::regex_match(text, match, form) && valid_port(match[3].str());
}

}  // namespace

TestOrigins test_origins_from(const char* service, const char* loopback) {
    TestOrigins out;
    if (service) {
        const std::string text(service);
        if (text.size() <= kMaxVariableLength && is_service_origin(text)) {
            out.service = text;
        } else {
            out.ignored.push_back(text.substr(0, 200));
        }
    }
    if (loopback) {
        std::string text(loopback);
        if (text.size() > kMaxVariableLength) {
            out.ignored.push_back(text.substr(0, 200));
            return out;
        }
        for (char& c : text) {
            if (c == ',') c = ' ';
        }
        std::size_t at = 0;
        while ((at = text.find_first_not_of(" \t\n", at)) != std::string::npos) {
            const std::size_t end = text.find_first_of(" \t\n", at);
            std::string entry = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            (is_loopback_origin(entry) ? out.loopback : out.ignored).push_back(std::move(entry));
            at = end;
        }
    }
    return out;
}

std::string websocket_origin(std::string_view origin) {
    for (auto [http, ws] :
         {std::pair<std::string_view, std::string_view>{"https://", "wss://"}, {"http://", "ws://"}}) {
        if (origin.starts_with(http)) return std::string(ws) + std::string(origin.substr(http.size()));
    }
    return std::string(origin);
}

std::string content_security_policy(const LoopbackOrigins& origins, const TestOrigins& test) {
    const std::string service = test.service.value_or(std::string(kServiceOrigin));
    const std::string service_ws = websocket_origin(service);
    const std::string_view files = origins.local_files;
    const std::vector<std::string>& games = origins.games;
    const std::string directives[] = {
        directive("default-src", {"'self'"}),
        directive("img-src", {"'self'", files, "tvpk:", "data:", service, "blob:"}),
        directive("media-src", {"'self'", files, "tvpk:", "blob:"}),
        directive("frame-src", {"tvpk:"}, games, {"'self'"}),
        directive("connect-src", {"'self'", files, "tvpk:"}, games, {service, service_ws}, test.loopback),
        directive("style-src", {"'self'", "'unsafe-inline'"}),
        // Only the app's own pages may frame them: a game's frame that loaded the console would read
        // the program and the media from the storage it shares with the real one. The directive
        // counts in a header alone, which is how the policy is served; WebKit 2.50 leaves it
        // unapplied to our scheme's answers, so the app's web views refuse such frames themselves.
        directive("frame-ancestors", {"'self'"}),
    };
    std::string policy;
    for (const auto& d : directives) {
        if (!policy.empty()) policy += "; ";
        policy += d;
    }
    return policy;
}

}  // namespace tarvelo::config
