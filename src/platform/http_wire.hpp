#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.hpp"

namespace tarvelo::platform {

// The request head as it came over a connection.
struct RequestHead {
    HttpRequest request;  // `uri` is the request target, `path` the target without its query
    bool keep_alive = true;
    std::size_t length = 0;  // bytes of the head, its closing empty line included
};

enum class HeadState {
    Incomplete,
    Complete,
    Malformed,  // answered 400: not HTTP/1.x, a bare CR or LF, a control character, not one Host, two lengths
    TooLarge,   // answered 431
    Expired,    // the head did not come whole in time
};

// Reads one HTTP/1.x request head from the start of `buffer`. Lines end in CR LF only; header values
// hold no control character but the tab; a request names exactly one Host and at most one
// Content-Length, so that no two readers of the same bytes can disagree on where a request ends.
HeadState parse_request_head(std::string_view buffer, RequestHead& head);

// Gathers request heads off a connection against a deadline on the whole head, counted from its
// first byte: a client that sends a head a byte at a time cannot hold a connection for long.
class RequestHeadReader {
public:
    using Clock = std::chrono::steady_clock;

    RequestHeadReader(Clock::duration head_limit, std::size_t max_head);

    void add(std::string_view bytes, Clock::time_point now);
    // The next head once it is whole; its bytes then leave the buffer and what follows them
    // starts the next head.
    HeadState next(Clock::time_point now, RequestHead& head);
    // When the head under way must be whole; none while no byte of it has come.
    std::optional<Clock::time_point> deadline() const;

private:
    Clock::duration head_limit_;
    std::size_t max_head_;
    std::string buffer_;
    std::optional<Clock::time_point> started_;
};

std::string_view reason_phrase(int status);

// "HTTP/1.1 <status> <reason>", the headers, and the empty line.
std::string response_head(int status, const std::vector<HttpHeader>& headers);

}  // namespace tarvelo::platform
