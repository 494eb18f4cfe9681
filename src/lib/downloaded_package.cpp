#include "lib/downloaded_package.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "lib/atomic_file.hpp"
#include "base/random.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kExtension = ".tvpk";

}  // namespace

DownloadedPackage::~DownloadedPackage() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

Expected<DownloadedPackage, std::string> create_downloaded_package(const std::filesystem::path& tmp) {
    const std::filesystem::path path = tmp / (random_uuid_v4() + std::string(kExtension));
    UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file) return unexpected(system_error_text(errno));
    // Held from before the first byte, so no clean-up can take the file while it grows.
    DownloadedPackage package(path, std::move(file));
    if (::flock(package.fd(), LOCK_EX) != 0) return unexpected(system_error_text(errno));
    return package;
}

Expected<DownloadedPackage, std::string> save_downloaded_package(const std::filesystem::path& tmp,
                                                                 std::string_view bytes) {
    auto package = create_downloaded_package(tmp);
    if (package && !write_all(package->fd(), bytes)) return unexpected(system_error_text(errno));
    return package;
}

Expected<std::filesystem::path, std::string> downloads_folder(const std::filesystem::path& data_dir) {
    const std::filesystem::path tmp = data_dir / "tmp";
    std::error_code error;
    std::filesystem::create_directories(tmp, error);
    if (error) return unexpected(error.message());
    remove_stale_downloads(tmp);
    return tmp;
}

void remove_stale_downloads(const std::filesystem::path& tmp) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(tmp, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != kExtension) continue;
        UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!file) {
            // A link or anything else that does not open as a file is no package of ours to keep.
            if (errno == ELOOP) ::unlink(path.c_str());
            continue;
        }
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
    }
}

}  // namespace tarvelo
