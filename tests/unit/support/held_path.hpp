#pragma once

#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>

#include "base/unique_fd.hpp"

namespace tarvelo::testing {

// Holds `path` the way a running copy of the program holds its work in progress: a lock on an
// open descriptor of its own, which the process that runs the test does not share.
inline UniqueFd hold_as_another_copy(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
    return fd;
}

}  // namespace tarvelo::testing
