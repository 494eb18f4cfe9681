#pragma once

#include <string>
#include <string_view>

namespace tarvelo::browser {

// Runs at the start of every top-level document of a browser view: keeps the page-wide sound
// setting `__tarveloAudio` and gives it to each media element that plays or loads data.
std::string_view audio_init_script();

// Replaces the page's sound setting and applies it to every media element there now.
std::string audio_apply_script(double volume, bool muted);

// Scrolls the page to the given fractions of its scroll ranges.
std::string scroll_set_script(double rx, double ry);

// Its value is the page's answer: {rx, ry, y, playing, debug}, or an "err:" record.
std::string_view browser_probe_script();

}  // namespace tarvelo::browser
