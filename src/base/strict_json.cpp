#include "base/strict_json.hpp"

namespace tarvelo {

namespace {

// The reader's own description without its internal error-class tag.
std::string describe(const Json::parse_error& error) {
    std::string text = error.what();
    if (!text.empty() && text.front() == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

Expected<Json, std::string> parse_strict_json(std::string_view text) {
    // The reader would silently skip a byte-order mark, which strict JSON does not allow.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        return unexpected(
            std::string("parse error at line 1, column 1: syntax error while parsing value - "
                        "byte order mark is not allowed"));
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        return unexpected(describe(error));
    }
}

}  // namespace tarvelo
