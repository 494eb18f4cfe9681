/*
 * Replaces a file in one step: the bytes go to a hidden sibling, are synced and closed, and the
 * sibling is then renamed over the target. Any failure after the sibling is created removes it and
 * leaves the target as it was. The error returned is the one from the step that failed.
 */
#include "lib/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "lib/random.hpp"

namespace tarvelo {

std::string system_error_text(int error_number) { return std::generic_category().message(error_number); }

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
    // For `a/b.json` this gives `a/.b.json.<hex>.part`; staying in the same folder lets the rename
    // work, since it cannot cross file systems.
    return target.parent_path() / ("." + target.filename().string() + "." + random_hex(6) + ".part");
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went out, the next turn offers the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    const std::filesystem::path temporary = temporary_sibling(target);
    // O_EXCL makes a name already taken fail with EEXIST instead of overwriting that file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return unexpected(system_error_text(errno));
    // The sync comes before the rename, so the new name never stands for bytes still waiting to
    // reach the disk.
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    // Saved at once, because close may change errno.
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // If the writing went well, the failure was close's and errno still holds it.
        const int error = written ? errno : write_error;
        ::unlink(temporary.c_str());
        return unexpected(system_error_text(error));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return unexpected(system_error_text(error));
    }
    return {};
}

}  // namespace tarvelo
