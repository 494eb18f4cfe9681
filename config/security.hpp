#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::config {

// Origins known only at run time: the loopback servers pick their ports when the program starts.
struct LoopbackOrigins {
    std::string local_files;         // "http://127.0.0.1:<port>", empty while no server runs
    std::vector<std::string> games;  // one origin per game, and the spares that games yet to come take
};

// The end-to-end test build, and it alone, reads these from its environment so that its tests can
// reach their doubles of the online service; release builds never look at them.
inline constexpr const char* kServiceOriginVariable = "TARVELO_SERVICE_ORIGIN";
inline constexpr const char* kLoopbackOriginsVariable = "TARVELO_TEST_LOOPBACK_ORIGINS";

struct TestOrigins {
    std::optional<std::string> service;  // replaces the built-in service origin
    std::vector<std::string> loopback;   // further loopback origins the pages may connect to
    std::vector<std::string> ignored;    // entries that were no origin of the admitted form
};

// The two variables' values, either absent: the service as "http[s]://host[:port]", the loopback
// origins separated by spaces or commas, each "http" or "ws" on 127.0.0.1 or localhost with a port.
TestOrigins test_origins_from(const char* service, const char* loopback);

// The pages' content security policy, seven directives in their fixed order. Its loopback sources
// are the servers' own origins, never a whole host.
std::string content_security_policy(const LoopbackOrigins& origins, const TestOrigins& test = {});

// An HTTP origin in its WebSocket form ("https://host" gives "wss://host", "http://host" "ws://host").
std::string websocket_origin(std::string_view origin);

}  // namespace tarvelo::config
