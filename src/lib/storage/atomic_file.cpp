/*
 * Replaces a file's content in one step. The bytes go to a claimed temporary file in the same
 * folder and are synced, then the rename puts them under the real name, and the folder is synced
 * last. The claim also lets the clean-up tell a write in progress from an abandoned one.
 */
#include "lib/storage/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/random.hpp"
#include "base/work_claim.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kPartSuffix = ".part";

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
    // For `device.json` this gives `.device.json.<hex>.part` in the same folder, because rename(2)
    // cannot cross file systems.
    return target.parent_path() / ("." + target.filename().string() + "." + random_hex(6) + std::string(kPartSuffix));
}

void remove_unclaimed_parts(const std::filesystem::path& folder) {
    remove_unclaimed_entries(folder, [](const std::string& name) {
        // Has to match the names temporary_sibling builds, or leftovers stay behind.
        return name.size() > 1 && name.starts_with('.') && name.ends_with(kPartSuffix);
    });
}

Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = temporary_sibling(target);
    // Held while it fills, so that a start-up clean-up of part files never takes it.
    auto claim = create_claimed_file(temporary);
    if (!claim) return unexpected(system_error_text(claim.error()));
    if (!write_all(claim->fd(), bytes) || ::fsync(claim->fd()) != 0) {
        // Saved before unlink, which may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        return unexpected(system_error_text(error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return unexpected(system_error_text(error));
    }
    // Syncing the file does not cover its folder entry, so the new name needs a flush of its own.
    flush_folder_entries(target.parent_path());
    return {};
}

void flush_folder_entries(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

}  // namespace tarvelo
