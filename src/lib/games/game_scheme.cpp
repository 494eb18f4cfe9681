/*
 * Finds, checks and opens one installed game's file and answers with the open descriptor as the
 * body. serve_game_file decodes and splits the request path; open_game_file vets the id and
 * relative path as text, picks the newest version folder, opens the file and then checks what was
 * really opened. GameOrigins uses the same opening step to tell whether a game is installed.
 */
#include "lib/games/game_scheme.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/content_types.hpp"
#include "base/unicode_text.hpp"
#include "lib/serving/percent_decode.hpp"
#include "lib/storage/open_file_path.hpp"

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
        // On the last segment `end` is npos and the count becomes huge; substr cuts it to what
        // remains.
        const auto segment = percent_decode(path.substr(start, end - start));
        // The check runs on the decoded segment, before the real separators are put back, so a
        // slash found here can only have come from an escape.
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
    // The character test below lets dots through, so "." and ".." have to be caught here.
    if (id.empty() || id.find_first_not_of('.') == std::string_view::npos) return false;
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
}

bool valid_relative_path(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = relative.find('/', start);
        const std::string_view segment =
            relative.substr(start, end == std::string_view::npos ? relative.npos : end - start);
        // Refusing ".." in the text keeps "a/../../other/file" from ever reaching the file system.
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Walks both paths component by component, and the folder must run out first: "/g/2/a.js" lies
// inside "/g/2" but not inside "/g/20". A path equal to the folder also passes, so callers need
// their own check for a regular file.
bool lies_inside(const fs::path& file, const fs::path& folder) {
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (f == file.end() || *f != *d) return false;
    }
    return true;
}

}  // namespace

platform::HttpResponse game_not_found() {
    platform::HttpResponse response;
    response.status = 404;
    response.content_type = "text/plain; charset=utf-8";
    response.body = "Игра или файл не найдены";
    return response;
}

namespace {

platform::HttpResponse server_error() {
    platform::HttpResponse response;
    response.status = 500;
    return response;
}

}  // namespace

Expected<GameFile, GameFileRefusal> open_game_file(const fs::path& games, std::string_view game_id,
                                                   std::string_view relative) {
    const auto not_found = unexpected(GameFileRefusal::NotFound);
    if (!valid_scheme_game_id(game_id) || !valid_relative_path(relative)) return not_found;
    const fs::path game = games / game_id;
    std::error_code error;
    if (!fs::is_directory(game, error)) return not_found;
    auto newest = newest_version_dir(game);
    // Two layers: the lookup itself may fail, or succeed without finding a version. Both count as
    // no such game.
    if (!newest || !newest->has_value()) return not_found;
    const fs::path version = (*newest)->path;

    GameFile file;
    // Non-blocking, so that a FIFO planted in the folder cannot hold the open.
    file.fd.reset(::open((version / relative).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!file.fd) {
        // ELOOP is what O_NOFOLLOW gives for a link as the final name, and ENOTDIR means a file
        // stands where a folder was named. Other errors, such as EACCES, mean the file could not
        // be opened and lead to a 500.
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? not_found
                                                                     : unexpected(GameFileRefusal::Unreadable);
    }
    struct stat info {};
    // Asks the descriptor, not the path, so the answer describes the file that will be sent even
    // if the name now points elsewhere.
    if (::fstat(file.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return not_found;
    // O_NOFOLLOW guards only the final name; a linked folder earlier in the path is still
    // followed, so the opened file's own path is compared with the version folder.
    auto opened = path_of_open_file(file.fd.get());
    const fs::path folder = fs::canonical(version, error);
    if (!opened || error || !lies_inside(*opened, folder)) return not_found;
    file.size = static_cast<std::uint64_t>(info.st_size);
    file.path = std::move(*opened);
    return file;
}

platform::HttpResponse serve_game_file(const platform::HttpRequest& request, const PathResult& data_dir) {
    const auto decoded = decode_path(request.path);
    const std::string_view path = decoded ? std::string_view(*decoded) : std::string_view();
    // A path without any game id, such as "/", would give npos and make substr throw; clipped to
    // the size, it yields an empty id, which is refused later.
    const std::size_t start = std::min(path.find_first_not_of('/'), path.size());
    const std::string_view rest = path.substr(start);
    const std::size_t slash = rest.find('/');
    const std::string_view game_id = rest.substr(0, slash);
    const std::string_view relative = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);

    auto games = games_dir(data_dir);
    // Comes before the decoding check, so an unavailable games folder answers 500 even for a
    // malformed path.
    if (!games) return server_error();
    if (!decoded) return game_not_found();
    auto file = open_game_file(*games, game_id, relative);
    if (!file) return file.error() == GameFileRefusal::NotFound ? game_not_found() : server_error();
    platform::HttpResponse response;
    response.status = 200;
    response.content_type = std::string(content_type_for(file->path));
    response.headers = {{"cache-control", "no-cache"}};
    // The descriptor moves into the response body, so `file` must not be used for reading
    // afterwards. The size is the one fstat gave at opening.
    response.source = platform::file_body(std::move(file->fd), file->size);
    return response;
}

}  // namespace tarvelo
