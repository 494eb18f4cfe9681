#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelo::platform {

// Name of the script message handler the bridge posts to.
inline constexpr const char* kChannelName = "tarvelo";

// The script injected at document start into the top frame of the app's own pages. It keeps the
// page's secret in a closure and exposes `window.__TARVELO_HOST__`: invoke, listen, emit, emitJson, the
// constants given here and `fileUrl(path)`, which puts `file_url_base` before the encoded path.
std::string bridge_script(std::string_view secret, const std::vector<std::pair<std::string, std::string>>& constants,
                          std::string_view file_url_base);

// The text that answers one page call: `{"ok":true,"value":text}` or `{"ok":false,"error":text}`,
// `text` as a JSON string. It is all valid UTF-8 with no NUL (ill-formed bytes become U+FFFD), as
// WebKit's text reply needs: it turns anything else into no answer at all.
std::string reply_envelope(bool ok, std::string_view text);

// A JavaScript string literal for any UTF-8 text.
std::string js_string_literal(std::string_view text);

}  // namespace tarvelo::platform
