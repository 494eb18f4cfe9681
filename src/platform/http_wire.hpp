#pragma once

#include <cstddef>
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

enum class HeadState { Incomplete, Complete, Malformed };

// Reads one HTTP/1.x request head from the start of `buffer`.
HeadState parse_request_head(std::string_view buffer, RequestHead& head);

std::string_view reason_phrase(int status);

// "HTTP/1.1 <status> <reason>", the headers, and the empty line.
std::string response_head(int status, const std::vector<HttpHeader>& headers);

}  // namespace tarvelo::platform
