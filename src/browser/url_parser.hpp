#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::browser {

// A web address as the WHATWG URL Standard's basic parser leaves it, kept as its serialisation.
struct ParsedUrl {
    std::string scheme;  // lower-case, without ":"
    std::string href;
};

// The basic URL parser without a base address. A failure is a short English description such as
// "invalid port number" or "relative URL without a base".
Expected<ParsedUrl, std::string> parse_url(std::string_view input);

}  // namespace tarvelo::browser
