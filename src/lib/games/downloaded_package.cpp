/*
 * Keeps downloaded packages as claimed files in `tmp` for as long as a DownloadedPackage object
 * lives. downloads_folder prepares the folder and clears leftovers, create_downloaded_package
 * makes an empty claimed file, and save_downloaded_package fills one in a single call.
 */
#include "lib/games/downloaded_package.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/random.hpp"
#include "base/system_io.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kExtension = ".tvpk";

}  // namespace

DownloadedPackage::~DownloadedPackage() {
    // A moved-from package has an empty path, so only the last holder deletes the file. This body
    // runs before the members are destroyed, so the claim is still held during the unlink.
    if (!path_.empty()) ::unlink(path_.c_str());
}

Expected<DownloadedPackage, std::string> create_downloaded_package(const std::filesystem::path& tmp) {
    const std::filesystem::path path = tmp / (random_uuid_v4() + std::string(kExtension));
    // Held from before the first byte, so no clean-up can take the file while it grows.
    auto claim = create_claimed_file(path);
    if (!claim) return unexpected(system_error_text(claim.error()));
    DownloadedPackage package(path, std::move(*claim));
    return package;
}

Expected<DownloadedPackage, std::string> save_downloaded_package(const std::filesystem::path& tmp,
                                                                 std::string_view bytes) {
    auto package = create_downloaded_package(tmp);
    // The message is built from errno before `package` is destroyed on return, whose unlink
    // removes the partial file and could overwrite errno.
    if (package && !write_all(package->fd(), bytes)) return unexpected(system_error_text(errno));
    return package;
}

Expected<std::filesystem::path, std::string> downloads_folder(const std::filesystem::path& data_dir) {
    const std::filesystem::path tmp = data_dir / "tmp";
    std::error_code error;
    std::filesystem::create_directories(tmp, error);
    if (error) return unexpected(system_error_text(error));
    remove_stale_downloads(tmp);
    return tmp;
}

void remove_stale_downloads(const std::filesystem::path& tmp) {
    remove_unclaimed_entries(tmp, [](const std::string& name) { return name.ends_with(kExtension); });
}

}  // namespace tarvelo
