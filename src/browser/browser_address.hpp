#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "browser/url_parser.hpp"

namespace tarvelo::browser {

// Turns the address the operator typed into one a browser view may load: only http and https,
// "https://" in front of a text without "://", and never a web search.
Expected<ParsedUrl, std::string> normalize_browser_url(std::string_view text);

// The scheme of an address as a web view reports it: the text before its first ":".
std::string_view address_scheme(std::string_view address);

}  // namespace tarvelo::browser
