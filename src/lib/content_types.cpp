/*
 * Looks up the content type of a file from the last part of its name. The extension after the last
 * dot is lowered by hand and compared with a small table in a linear scan. Every way of not
 * finding one ends in the same general binary type, so callers get a usable value and no error.
 */
#include "lib/content_types.hpp"

#include <string>
#include <utility>

#include "lib/unicode_text.hpp"

namespace tarvelo {

namespace {

constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"html", "text/html; charset=utf-8"},
    {"json", "application/json; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"ttf", "font/ttf"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
};

constexpr std::string_view kDefault = "application/octet-stream";

}  // namespace

std::string_view content_type_for(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension: ".js" has its dot at 0 and gets the
    // default, while "Logo.PNG" has it at 4 and goes on as "PNG", then "png".
    if (dot == std::string::npos || dot == 0 || name == "..") return kDefault;
    std::string extension = name.substr(dot + 1);
    if (!is_valid_utf8(extension)) return kDefault;
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& [known, type] : kTypes) {
        if (known == extension) return type;
    }
    return kDefault;
}

}  // namespace tarvelo
