#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/body_source.hpp"

namespace tarvelo::platform {

struct HttpHeader {
    std::string name;
    std::string value;
};

// The value of the first header called `name`, whatever its letter case.
const std::string* find_header(const std::vector<HttpHeader>& headers, std::string_view name);

// A request as a URI scheme handler or a loopback server sees it.
struct HttpRequest {
    std::string method = "GET";
    std::string uri;   // the whole address as the web view asked for it
    std::string path;  // the path part, still percent-encoded, with its leading "/"
    std::vector<HttpHeader> headers;

    const std::string* header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string content_type;
    std::vector<HttpHeader> headers;
    std::string body;
    std::shared_ptr<const BodySource> source;  // when set, the body is read from here and `body` is unused

    std::uint64_t body_size() const { return source ? source->size() : body.size(); }
};

}  // namespace tarvelo::platform
