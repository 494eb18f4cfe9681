/*
 * Answers loopback HTTP requests for files of the data folder and for media embedded in the
 * program. local_file_handler chooses by the path's prefix: serve_data_file leaves the scope check
 * and the opening to open_in_data_scope, and serve_builtin looks up an asset and decompresses it.
 * Data files are answered from an open descriptor, built-in ones from memory. Failures become bare
 * status answers without a body.
 */
#include "lib/local_files.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "lib/app_pages.hpp"
#include "lib/percent_decode.hpp"
#include "lib/printable_for_log.hpp"

namespace tarvelo {

namespace {

std::string lower_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The parameter is unsigned because std::tolower is undefined for negative values other than
    // EOF, which bytes of non-ASCII names give where char is signed. "Clip.MP4" yields ".mp4".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The kinds of file the pages show from the data folder.
std::string media_type(const std::filesystem::path& path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".mp4", "video/mp4"},         {".m4v", "video/mp4"},
        {".webm", "video/webm"},       {".mov", "video/quicktime"},
        {".mkv", "video/x-matroska"},  {".avi", "video/x-msvideo"},
        {".mp3", "audio/mpeg"},        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},         {".oga", "audio/ogg"},
        {".m4a", "audio/mp4"},         {".flac", "audio/flac"},
        {".aac", "audio/aac"},         {".png", "image/png"},
        {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},         {".webp", "image/webp"},
        {".bmp", "image/bmp"},         {".svg", "image/svg+xml"},
        {".json", "application/json"}, {".txt", "text/plain; charset=utf-8"},
    };
    const std::string extension = lower_extension(path);
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return std::string(type);
    }
    // Unknown extensions and names without one are declared as plain bytes.
    return "application/octet-stream";
}

platform::HttpResponse refused(ScopeRefusal refusal, std::string_view path) {
    const int status = refusal_status(refusal);
    // Only refusals for leaving the scope are logged. The path comes from the request, so it is
    // made printable before it reaches the log.
    if (status == 403) std::fprintf(stderr, "Tarvelo: local file refused: %s\n", printable_for_log(path).c_str());
    platform::HttpResponse answer;
    answer.status = status;
    return answer;
}

platform::HttpResponse not_found() {
    platform::HttpResponse answer;
    answer.status = 404;
    return answer;
}

platform::HttpResponse serve_data_file(const std::function<Expected<std::filesystem::path, std::string>()>& data_dir,
                                         std::string_view encoded_path) {
    auto path = percent_decode(encoded_path);
    if (!path) return refused(ScopeRefusal::Malformed, encoded_path);
    // The folder is resolved at each request, and a failure to do so looks to the page like a
    // missing file.
    auto folder = data_dir();
    if (!folder) return not_found();
    // The answer is built from the descriptor and size of this one opening; afterwards the path
    // only decides the content type.
    auto file = open_in_data_scope(*folder, *path);
    if (!file) return refused(file.error(), *path);
    platform::HttpResponse answer;
    answer.content_type = media_type(*path);
    answer.source = platform::file_body(std::move(file->fd), file->size);
    return answer;
}

platform::HttpResponse serve_builtin(const AssetTable& assets, std::string_view encoded_name) {
    auto name = percent_decode(encoded_name);
    // Checked after decoding, so that a slash written as %2F is caught as well: built-in names are
    // a single segment.
    if (!name || name->empty() || name->find('/') != std::string::npos) return not_found();
    const std::string key = std::string(kBuiltinRoute) + "/" + *name;
    const EmbeddedAsset* asset = assets.find(key);
    if (!asset) return not_found();
    auto bytes = brotli_decompress(asset->brotli);
    // The asset exists but cannot be unpacked, so the answer is 500 and not 404.
    if (!bytes) return refused(ScopeRefusal::Unreadable, key);
    platform::HttpResponse answer;
    answer.content_type = std::string(asset_content_type(key, *bytes));
    answer.body = std::move(*bytes);
    return answer;
}

// The slash after the route is required: for a route "/a", the path "/a/x" matches while "/ab/x"
// and "/a" alone do not. The length test comes before the index and keeps it in range.
bool starts_with_route(std::string_view path, std::string_view route) {
    return path.substr(0, route.size()) == route && path.size() > route.size() && path[route.size()] == '/';
}

}  // namespace

int refusal_status(ScopeRefusal refusal) {
    switch (refusal) {
        case ScopeRefusal::Malformed: return 400;
        case ScopeRefusal::Climbing:
        case ScopeRefusal::OutsideScope: return 403;
        case ScopeRefusal::Missing: return 404;
        case ScopeRefusal::Unreadable: return 500;
    }
    // Reached only by a value outside the enumerators, which all return above.
    return 500;
}

platform::LoopbackHandler local_file_handler(std::function<Expected<std::filesystem::path, std::string>()> data_dir,
                                             const AssetTable& assets) {
    // The handler owns `data_dir` but only refers to `assets`, so the table must outlive it.
    return [data_dir = std::move(data_dir), &assets](const platform::HttpRequest& request) {
        std::string_view path = request.path;
        if (starts_with_route(path, kFileRoute)) return serve_data_file(data_dir, path.substr(kFileRoute.size()));
        // File paths keep their leading slash, while built-in names lose it through the + 1, which
        // is in range because the route test demands that slash.
        if (starts_with_route(path, kBuiltinRoute)) return serve_builtin(assets, path.substr(kBuiltinRoute.size() + 1));
        return not_found();
    };
}

}  // namespace tarvelo
