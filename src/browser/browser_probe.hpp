#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::browser {

// Where a browser page is scrolled and whether it plays sound, as the page reports it.
struct BrowserProbe {
    double rx = 0;
    double ry = 0;
    double y = 0;
    std::string debug;
    bool playing = false;
};

// Strict JSON: the object form (known keys once each, others skipped) or the positional array
// of exactly five values; at most 128 levels of nesting, the record's own included.
Expected<BrowserProbe, std::string> read_browser_probe(std::string_view text);

// Compact JSON, members in the order rx, ry, y, debug, playing.
std::string serialize_browser_probe(const BrowserProbe& probe);

}  // namespace tarvelo::browser
