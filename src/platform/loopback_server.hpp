#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http.hpp"

namespace tarvelo::platform {

// Called on the server's own threads, possibly for several requests at once. `request.path`
// comes without the secret prefix, still percent-encoded, starting with "/". A body given as a
// `source` is read piece by piece while it is sent; byte ranges are applied by the server.
using LoopbackHandler = std::function<HttpResponse(const HttpRequest& request)>;

struct LoopbackOptions {
    std::string secret;  // every address starts with "/<secret>/"; others are answered 404
    // The page origins that may read answers across origins; the server's own origin is added
    // when `allow_own_origin` is set (pages it serves reading their own files).
    std::vector<std::string> allowed_origins;
    LoopbackHandler handler;
    bool allow_own_origin = false;
};

// An HTTP server on 127.0.0.1 at a port the system picks, for the app's own pages only: GET and
// HEAD, byte ranges (several as one multipart answer), the Host header checked against its own
// address so that no other name can reach it. Serves on its own threads; never on the caller's.
// A request head must come whole within a few seconds, and when every connection is taken the one
// that has waited longest for a head gives way to the newcomer: idle or trickling clients cannot
// keep the pages out.
class LoopbackServer {
public:
    explicit LoopbackServer(LoopbackOptions options);  // throws std::system_error when it cannot listen
    ~LoopbackServer();                                 // closes every connection and joins its threads
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const;
    std::string origin() const;  // "http://127.0.0.1:<port>"
    std::string base() const;    // origin + "/" + secret

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarvelo::platform
