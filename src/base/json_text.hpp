#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// Appends `text` as a quoted JSON string: quote, backslash and control characters escaped, the
// short forms where JSON has them, every other byte as it stands.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tarvelo
