#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "base/expected.hpp"
#include "base/work_claim.hpp"

namespace tarvelo {

// A downloaded package written to `tmp/` for the installer. The file is held (a work claim) while
// this process has it, so that a clean-up (of this or another running copy) never takes a file in
// use, and it is removed when the holder lets go.
class DownloadedPackage {
public:
    DownloadedPackage(std::filesystem::path path, WorkClaim claim) : path_(std::move(path)), claim_(std::move(claim)) {}
    DownloadedPackage(DownloadedPackage&& other) noexcept
        : path_(std::exchange(other.path_, {})), claim_(std::move(other.claim_)) {}
    DownloadedPackage& operator=(DownloadedPackage&&) = delete;
    DownloadedPackage(const DownloadedPackage&) = delete;
    ~DownloadedPackage();

    const std::filesystem::path& path() const { return path_; }
    int fd() const { return claim_.fd(); }

private:
    std::filesystem::path path_;
    WorkClaim claim_;
};

// A new, empty `<random UUID>.tvpk` in `tmp`, locked from before its first byte, for a download
// that streams into it.
Expected<DownloadedPackage, std::string> create_downloaded_package(const std::filesystem::path& tmp);

// Writes `bytes` to a new file `<random UUID>.tvpk` in `tmp`. A write that fails (a full disk)
// removes what it had written and answers the system's description of the error.
Expected<DownloadedPackage, std::string> save_downloaded_package(const std::filesystem::path& tmp,
                                                                 std::string_view bytes);

// `tmp` under the data folder, created when missing and cleared of stale downloads; the error is
// the system's description of why it could not be made.
Expected<std::filesystem::path, std::string> downloads_folder(const std::filesystem::path& data_dir);

// Removes the downloaded packages in `tmp` that no running process holds: those of killed or
// failed runs.
void remove_stale_downloads(const std::filesystem::path& tmp);

}  // namespace tarvelo
