#include "base/work_claim.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace tarvelo {

namespace {

// A remover that got in between the creation and the hold has taken the path: the creator then
// holds a removed file. A few tries, since each one means another process cleared the very name.
constexpr int kCreateTries = 8;

std::error_code last_error() { return {errno, std::system_category()}; }

bool hold(int fd, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// True when `fd` is still what `path` names: not removed, not replaced meanwhile.
bool still_named(int fd, const std::filesystem::path& path) {
    struct stat held {
    }, named{};
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

template <typename Create>
Expected<WorkClaim, std::error_code> create_claimed(const std::filesystem::path& path, Create create) {
    for (int attempt = 0; attempt < kCreateTries; ++attempt) {
        UniqueFd fd(create());
        // A folder removed between its making and its opening was taken by a remover too.
        if (!fd && errno == ENOENT && attempt + 1 < kCreateTries) continue;
        if (!fd || !hold(fd.get(), true)) return unexpected(last_error());
        if (still_named(fd.get(), path)) return WorkClaim(std::move(fd));
    }
    return unexpected(std::error_code(EBUSY, std::system_category()));
}

}  // namespace

Expected<WorkClaim, std::error_code> create_claimed_file(const std::filesystem::path& path) {
    return create_claimed(
        path, [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644); });
}

Expected<WorkClaim, std::error_code> create_claimed_folder(const std::filesystem::path& path) {
    return create_claimed(path, [&] {
        if (::mkdir(path.c_str(), 0755) != 0) return -1;
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    });
}

bool remove_unless_claimed(const std::filesystem::path& path, const PathRemover& remove) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    std::error_code error;
    if (!fd) {
        // A link, or anything else that cannot be held, is no work of a running program.
        if (errno != ELOOP && errno != ENXIO && errno != EACCES) return errno == ENOENT;
        return std::filesystem::remove(path, error) && !error;
    }
    if (!hold(fd.get(), false)) return false;
    if (!still_named(fd.get(), path)) return false;
    if (remove) return !remove(path);
    std::filesystem::remove_all(path, error);
    return !error;
}

void remove_unclaimed_entries(const std::filesystem::path& folder,
                              const std::function<bool(const std::string& name)>& wanted) {
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!wanted || wanted(it->path().filename().string())) entries.push_back(it->path());
    }
    for (const auto& entry : entries) remove_unless_claimed(entry);
}

}  // namespace tarvelo
