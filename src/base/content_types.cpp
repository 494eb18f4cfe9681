/*
 * Finds a file's content type from its extension and the set of the server that asks. Each set is
 * one bit, and a table row carries the bits of the sets it serves, so one extension can have
 * different types in different sets. The lookup lower-cases the extension, then walks the table
 * from the top until both extension and set match. It goes by the name alone and never opens the
 * file.
 */
#include "base/content_types.hpp"

#include <string>

namespace tarvelo {

namespace {

constexpr unsigned kGame = static_cast<unsigned>(ContentSet::game_files);
constexpr unsigned kData = static_cast<unsigned>(ContentSet::data_files);
constexpr unsigned kPage = static_cast<unsigned>(ContentSet::app_pages);

// `extension` must be written in lower case and without its dot, since the lookup lower-cases only
// the name it was given.
struct Row {
    std::string_view extension;
    std::string_view type;
    unsigned sets;
};

// Game files carry their text's character set; the app's pages name the bare type; the first row
// of an extension whose sets include the asked one answers.
constexpr Row kTypes[] = {
    {"js", "text/javascript; charset=utf-8", kGame},
    {"js", "text/javascript", kPage},
    {"mjs", "text/javascript; charset=utf-8", kGame},
    {"mjs", "text/javascript", kPage},
    {"css", "text/css; charset=utf-8", kGame},
    {"css", "text/css", kPage},
    {"html", "text/html; charset=utf-8", kGame},
    {"html", "text/html", kPage},
    {"json", "application/json; charset=utf-8", kGame},
    {"json", "application/json", kData | kPage},
    {"txt", "text/plain; charset=utf-8", kData},
    {"svg", "image/svg+xml", kGame | kData | kPage},
    {"png", "image/png", kGame | kData},
    {"jpg", "image/jpeg", kGame | kData},
    {"jpeg", "image/jpeg", kGame | kData},
    {"gif", "image/gif", kGame | kData},
    {"webp", "image/webp", kGame | kData},
    {"bmp", "image/bmp", kData},
    {"mp3", "audio/mpeg", kGame | kData},
    {"wav", "audio/wav", kGame | kData},
    {"ogg", "audio/ogg", kGame | kData},
    {"oga", "audio/ogg", kData},
    {"m4a", "audio/mp4", kData},
    {"flac", "audio/flac", kData},
    {"aac", "audio/aac", kData},
    {"mp4", "video/mp4", kGame | kData},
    {"m4v", "video/mp4", kData},
    {"webm", "video/webm", kGame | kData},
    {"mov", "video/quicktime", kData},
    {"mkv", "video/x-matroska", kData},
    {"avi", "video/x-msvideo", kData},
    {"ttf", "font/ttf", kGame},
    {"woff", "font/woff", kGame},
    {"woff2", "font/woff2", kGame},
};

}  // namespace

std::string_view content_type_in(ContentSet set, const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".png", counts as having no extension. With
    // several dots the last one decides: "a.tar.png" is a PNG.
    if (dot == std::string::npos || dot == 0 || name == "..") return kUnknownType;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // An extension known only to other sets finds no row: "txt" has a type among the data files,
    // but as a game file it is served as kUnknownType.
    for (const Row& row : kTypes) {
        if (row.extension == extension && (row.sets & static_cast<unsigned>(set)) != 0) return row.type;
    }
    return kUnknownType;
}

}  // namespace tarvelo
