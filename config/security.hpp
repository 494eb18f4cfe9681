#pragma once

#include <string>

namespace tarvelo::config {

// Origins known only at run time: the loopback servers pick their ports when the program starts.
struct LoopbackOrigins {
    std::string local_files;  // "http://127.0.0.1:<port>", empty while no server runs
    std::string games;
};

// The pages' content security policy, six directives in their fixed order.
std::string content_security_policy(const LoopbackOrigins& origins);

// The online service's origin in its WebSocket form ("wss://host").
std::string service_wss_origin();

}  // namespace tarvelo::config
