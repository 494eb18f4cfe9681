/*
 * Turns a request path into the bytes of one installed game's file. serve_game_file decodes the
 * path, splits it into game id and relative path, and leaves the choice of file to
 * resolve_game_file, which checks both parts as text before touching the disk and then checks the
 * resolved path against the version folder. Refusals become a 404, while an unavailable games
 * folder or a failed read becomes a 500.
 */
#include "lib/game_scheme.hpp"

#include <algorithm>

#include "install/folder_ops.hpp"
#include "install/package_checks.hpp"
#include "lib/content_types.hpp"
#include "lib/percent_decode.hpp"
#include "lib/unicode_text.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Web views always escape spaces and non-ASCII letters, so names are decoded once. A decoded
// separator, NUL or backslash could change which file a path names: such a path is refused.
std::optional<std::string> decode_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        // Splitting comes before decoding, so an escaped slash shows up inside a segment and is
        // refused: "a%2Fb" must not turn into the two names "a" and "b".
        const auto segment = percent_decode(path.substr(start, end - start));
        // The explicit length 3 keeps the NUL in the searched set; built from the literal alone,
        // the view would end before it.
        if (!segment || segment->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return std::nullopt;
        out += *segment;
        if (end == std::string_view::npos) break;
        out += '/';
        start = end + 1;
    }
    if (!is_valid_utf8(out)) return std::nullopt;
    return out;
}

bool valid_scheme_game_id(std::string_view id) {
    // An id made only of dots is refused because "." and ".." would name the games folder itself
    // or its parent.
    if (id.empty() || id.find_first_not_of('.') == std::string_view::npos) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

bool valid_relative_path(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = relative.find('/', start);
        const std::string_view segment = relative.substr(start, end == std::string_view::npos ? relative.npos : end - start);
        // Empty segments cover a doubled slash as well as a trailing one: "img/" ends in an empty
        // segment and is refused.
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Compares whole path components, so "/g/1.0-old/a" does not count as inside "/g/1.0", as it would
// by string prefix. The test is purely lexical: both paths must already be canonical.
bool lies_inside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (f == file.end() || *f != *d) return false;
    }
    return true;
}

platform::HttpResponse not_found() {
    platform::HttpResponse response;
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "Игра или файл не найдены";
    return response;
}

platform::HttpResponse server_error() {
    platform::HttpResponse response;
    response.status = 500;
    return response;
}

}  // namespace

std::optional<fs::path> resolve_game_file(const fs::path& games, std::string_view game_id, std::string_view relative) {
    if (!valid_scheme_game_id(game_id) || !valid_relative_path(relative)) return std::nullopt;
    const fs::path game = games / game_id;
    std::error_code error;
    if (!fs::is_directory(game, error)) return std::nullopt;
    auto newest = newest_version_dir(game);
    if (!newest || !newest->has_value()) return std::nullopt;
    const fs::path version = (*newest)->path;
    const fs::path file = fs::canonical(version / relative, error);
    if (error) return std::nullopt;
    // The folder is made canonical too; if a link led to the games folder, the resolved file would
    // otherwise never match it.
    const fs::path folder = fs::canonical(version, error);
    if (error || !lies_inside(file, folder)) return std::nullopt;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

platform::HttpResponse serve_game_file(const platform::HttpRequest& request, const PathResult& data_dir) {
    const auto decoded = decode_path(request.path);
    const std::string_view path = decoded ? std::string_view(*decoded) : std::string_view();
    // For an empty path or one of slashes only the search gives npos, and substr(npos) would
    // throw; the minimum turns that into an empty rest.
    const std::size_t start = std::min(path.find_first_not_of('/'), path.size());
    const std::string_view rest = path.substr(start);
    const std::size_t slash = rest.find('/');
    const std::string_view game_id = rest.substr(0, slash);
    const std::string_view relative = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

    auto games = games_dir(data_dir);
    if (!games) return server_error();
    if (!decoded) return not_found();
    auto file = resolve_game_file(*games, game_id, relative);
    if (!file) return not_found();
    auto content = install::read_whole_file(*file, install::kFileSizeLimit);
    if (!content) return server_error();
    platform::HttpResponse response;
    response.status = 200;
    response.content_type = std::string(content_type_for(*file));
    response.headers = {{"cache-control", "no-cache"}, {"access-control-allow-origin", "*"}};
    response.body = std::string(content->view());
    return response;
}

}  // namespace tarvelo
