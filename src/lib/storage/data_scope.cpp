#include "lib/storage/data_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "lib/storage/data_dir.hpp"
#include "lib/storage/open_file_path.hpp"

namespace tarvelo {

namespace {

namespace fs = std::filesystem;

bool has_climbing_segment(std::string_view path) {
    for (const auto& segment : fs::path(std::string(path))) {
        if (segment == "..") return true;
    }
    return false;
}

// Below `folder` by whole path components; the folder itself is no file to serve.
bool strictly_below(const fs::path& path, const fs::path& folder) {
    const fs::path inner = path.lexically_normal();
    const fs::path outer = folder.lexically_normal();
    auto [folder_end, path_at] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    // A trailing separator of `folder` shows as one empty last component.
    const bool folder_done = folder_end == outer.end() || (std::next(folder_end) == outer.end() && folder_end->empty());
    return folder_done && path_at != inner.end();
}

// Below the data folder but outside the browser panels' folder, whose cookies no page may read.
bool in_scope(const fs::path& path, const fs::path& folder) {
    return strictly_below(path, folder) && !strictly_below(path, folder / kBrowserDataFolder);
}

}  // namespace

Expected<ScopedFile, ScopeRefusal> open_in_data_scope(const fs::path& data_dir, std::string_view absolute_path) {
    if (absolute_path.empty() || absolute_path.front() != '/' || absolute_path.find('\0') != std::string_view::npos) {
        return unexpected(ScopeRefusal::Malformed);
    }
    if (has_climbing_segment(absolute_path)) return unexpected(ScopeRefusal::Climbing);
    const fs::path requested{std::string(absolute_path)};
    if (!in_scope(requested, data_dir)) return unexpected(ScopeRefusal::OutsideScope);

    ScopedFile file;
    file.fd.reset(::open(requested.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.fd)
        return unexpected(errno == ENOENT || errno == ENOTDIR ? ScopeRefusal::Missing : ScopeRefusal::Unreadable);
    // The path of the file actually opened, links resolved: a link inside the folder that leads
    // out of it is refused like any other path outside.
    std::error_code folder_error;
    const auto opened = path_of_open_file(file.fd.get());
    const fs::path real_folder = fs::canonical(data_dir, folder_error);
    if (!opened || folder_error || !in_scope(*opened, real_folder)) {
        return unexpected(ScopeRefusal::OutsideScope);
    }
    struct stat info {};
    if (::fstat(file.fd.get(), &info) != 0) return unexpected(ScopeRefusal::Unreadable);
    if (!S_ISREG(info.st_mode)) return unexpected(ScopeRefusal::Missing);
    file.size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

}  // namespace tarvelo
