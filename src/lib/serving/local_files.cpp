/*
 * Answers loopback requests for files in the data folder, passed on as an open descriptor, and for
 * demo media embedded in the program, decompressed into memory. local_file_handler chooses between
 * them by route prefix, and each branch undoes the percent-encoding before it looks anything up.
 * Failures become answers that carry only a status.
 */
#include "lib/serving/local_files.hpp"

#include <cstdio>

#include "base/content_types.hpp"
#include "lib/serving/app_pages.hpp"
#include "lib/serving/percent_decode.hpp"
#include "lib/serving/printable_for_log.hpp"

namespace tarvelo {

namespace {

platform::HttpResponse refused(ScopeRefusal refusal, std::string_view path) {
    const int status = refusal_status(refusal);
    // Only paths that climb or leave the folder are logged, not malformed or missing ones. The
    // text comes from the request, hence the escaping.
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
    auto folder = data_dir();
    // A data folder that cannot be determined looks to the client like a missing file.
    if (!folder) return not_found();
    auto file = open_in_data_scope(*folder, *path);
    if (!file) return refused(file.error(), *path);
    platform::HttpResponse answer;
    answer.content_type = std::string(content_type_in(ContentSet::data_files, *path));
    // The body uses the descriptor that the scope check returned and does not open the name again,
    // so a rename in between cannot change which file is sent.
    answer.source = platform::file_body(std::move(file->fd), file->size);
    return answer;
}

platform::HttpResponse serve_builtin(const AssetTable& assets, std::string_view encoded_name) {
    auto name = percent_decode(encoded_name);
    // Checked after decoding, so "a%2Fb" is turned away just like "a/b" and the key stays directly
    // below the route.
    if (!name || name->empty() || name->find('/') != std::string::npos) return not_found();
    const std::string key = std::string(kBuiltinRoute) + "/" + *name;
    const EmbeddedAsset* asset = assets.find(key);
    if (!asset) return not_found();
    auto bytes = brotli_decompress(asset->brotli);
    if (!bytes) return refused(ScopeRefusal::Unreadable, key);
    platform::HttpResponse answer;
    answer.content_type = std::string(asset_content_type(key, *bytes));
    answer.body = std::move(*bytes);
    return answer;
}

bool starts_with_route(std::string_view path, std::string_view route) {
    // The slash after the route is required: "/file/x" matches "/file", but "/files/x" and "/file"
    // itself do not.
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
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // about a refusal that the switch does not list.
    return 500;
}

platform::LoopbackHandler local_file_handler(std::function<Expected<std::filesystem::path, std::string>()> data_dir,
                                             const AssetTable& assets) {
    // The handler owns data_dir but only refers to the table, which must outlive it.
    return [data_dir = std::move(data_dir), &assets](const platform::HttpRequest& request) {
        std::string_view path = request.path;
        // The file route leaves the slash in place, as an absolute path needs it:
        // "/file/home/a.mp4" gives "/home/a.mp4". The media route drops it: "/media/a.mp4" gives
        // "a.mp4".
        if (starts_with_route(path, kFileRoute)) return serve_data_file(data_dir, path.substr(kFileRoute.size()));
        if (starts_with_route(path, kBuiltinRoute)) return serve_builtin(assets, path.substr(kBuiltinRoute.size() + 1));
        return not_found();
    };
}

}  // namespace tarvelo
