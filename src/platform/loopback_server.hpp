#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/http.hpp"
#include "platform/unique_fd.hpp"

namespace tarvelo::platform {

// What a handler gives the server to send: a status, headers and a body held in memory or in an
// open file. Byte ranges are applied by the server to a 200 answer.
struct LoopbackAnswer {
    int status = 200;
    std::string content_type;
    std::vector<HttpHeader> headers;
    std::string bytes;
    UniqueFd file;  // when set, the body is this file's first `file_size` bytes
    std::uint64_t file_size = 0;

    static LoopbackAnswer from(HttpResponse response);
};

// Called on the server's own threads, possibly for several requests at once. `request.path`
// comes without the secret prefix, still percent-encoded, starting with "/".
using LoopbackHandler = std::function<LoopbackAnswer(const HttpRequest& request)>;

struct LoopbackOptions {
    std::string secret;          // every address starts with "/<secret>/"; others are answered 404
    std::string allowed_origin;  // the one page origin that may read answers across origins
    LoopbackHandler handler;
};

// An HTTP server on 127.0.0.1 at a port the system picks, for the app's own pages only: GET and
// HEAD, byte ranges (several as one multipart answer), the Host header checked against its own
// address so that no other name can reach it. Serves on its own threads; never on the caller's.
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
