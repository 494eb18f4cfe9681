#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::browser {

// Parses the host of a web address and gives its serialisation: a lower-case ASCII domain
// (international names in their Punycode form), a dotted IPv4 address, a bracketed IPv6 address,
// or, for schemes other than the special ones, an opaque host. A failure is the parser's short
// English description, which the operator sees.
Expected<std::string, std::string> parse_host(std::u32string_view input, bool special);

}  // namespace tarvelo::browser
