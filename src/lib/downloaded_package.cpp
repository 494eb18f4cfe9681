/*
 * Stores downloaded bytes under a random name in a temporary folder and ties the file's life to a
 * DownloadedPackage, whose destructor deletes it. Leftovers are swept by extension, passing over
 * files that are still claimed.
 */
#include "lib/downloaded_package.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/system_io.hpp"
#include "base/random.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kExtension = ".tvpk";

}  // namespace

DownloadedPackage::~DownloadedPackage() {
    // An empty path means there is no file to delete.
    if (!path_.empty()) ::unlink(path_.c_str());
}

Expected<DownloadedPackage, std::string> save_downloaded_package(const std::filesystem::path& tmp,
                                                                 std::string_view bytes) {
    const std::filesystem::path path = tmp / (random_uuid_v4() + std::string(kExtension));
    // Held from before the first byte, so no clean-up can take the file while it grows.
    auto claim = create_claimed_file(path);
    if (!claim) return unexpected(system_error_text(claim.error()));
    // The package owns the file before the write, so a failed write deletes the partial file on
    // return.
    DownloadedPackage package(path, std::move(*claim));
    if (!write_all(package.fd(), bytes)) return unexpected(system_error_text(errno));
    return package;
}

void remove_stale_downloads(const std::filesystem::path& tmp) {
    remove_unclaimed_entries(tmp, [](const std::string& name) { return name.ends_with(kExtension); });
}

}  // namespace tarvelo
