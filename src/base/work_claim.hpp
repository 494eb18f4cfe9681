#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "base/expected.hpp"
#include "base/unique_fd.hpp"

namespace tarvelo {

// A running program's hold on a file or folder that it is still filling in a shared place (a
// download in `tmp/`, an import's part file, an installation's staging folder). The hold is an
// exclusive flock on an open descriptor of that very file or folder: it lasts while the
// descriptor is open and ends with the process however the process ends, so a later start (of this
// copy or another) can tell an orphan from work in progress. A process id cannot: ids are reused.
// The hold follows the file through a rename.
class WorkClaim {
public:
    WorkClaim() = default;
    explicit WorkClaim(UniqueFd fd) : fd_(std::move(fd)) {}

    int fd() const { return fd_.get(); }
    explicit operator bool() const { return static_cast<bool>(fd_); }
    void release() { fd_.reset(); }

private:
    UniqueFd fd_;
};

// Creates the file `path`, which must not exist yet, open for reading and writing, and holds it
// before the first byte is written.
Expected<WorkClaim, std::error_code> create_claimed_file(const std::filesystem::path& path);

// Creates the folder `path`, which must not exist yet, and holds it before anything goes in.
Expected<WorkClaim, std::error_code> create_claimed_folder(const std::filesystem::path& path);

// Removes `path` (a file, a link, or a folder with everything in it) unless a running process
// holds it; true when it is gone. The hold is taken for the removal, so no owner can take the
// path up half removed. `remove` does the removal when given.
using PathRemover = std::function<std::error_code(const std::filesystem::path&)>;
bool remove_unless_claimed(const std::filesystem::path& path, const PathRemover& remove = {});

// Removes each entry of `folder` whose name `wanted` picks (every entry without one) unless a
// running process holds it. A folder that cannot be read is passed over.
void remove_unclaimed_entries(const std::filesystem::path& folder,
                              const std::function<bool(const std::string& name)>& wanted = {});

}  // namespace tarvelo
