#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/body_source.hpp"
#include "platform/http.hpp"

namespace tarvelo::platform {

// An answer as it goes out: the status after byte ranges, every header but the body's length, and
// the body to send (the parts of a multipart answer included), still unread.
struct PlannedAnswer {
    int status = 200;
    std::vector<HttpHeader> headers;  // Content-Type among them when the answer has one
    std::shared_ptr<const BodySource> body;
    bool head_only = false;  // a HEAD request: the length is announced, nothing is sent
};

// Applies the request's byte ranges to a 200 answer (several ranges as one multipart answer) and
// adds the headers every answer carries: no content sniffing, and the cross-origin rule for the
// request's Origin when it is one of `allowed_origins`. An answer that states its own rule keeps it.
PlannedAnswer plan_answer(const HttpRequest& request, HttpResponse response,
                          const std::vector<std::string>& allowed_origins);

// The same, as a response for a URI scheme: the content type apart, the body as its source.
HttpResponse planned_response(const HttpRequest& request, HttpResponse response,
                              const std::vector<std::string>& allowed_origins);

}  // namespace tarvelo::platform
