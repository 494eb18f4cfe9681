#pragma once

#include <string>

#include "platform/http.hpp"

namespace tarvelo::testing {

// The whole body of a response, wherever it is held.
inline std::string body_of(const platform::HttpResponse& response) {
    if (!response.source) return response.body;
    std::string out(static_cast<std::size_t>(response.source->size()), '\0');
    std::size_t at = 0;
    while (at < out.size()) {
        const auto got = response.source->read_at(at, out.data() + at, out.size() - at);
        if (got <= 0) return "<unreadable>";
        at += static_cast<std::size_t>(got);
    }
    return out;
}

}  // namespace tarvelo::testing
