/*
 * Asks the kernel where an open descriptor's file lives by reading its link under /proc/self/fd; a
 * failed read gives nullopt.
 */
#include "lib/storage/open_file_path.hpp"

#include <string>
#include <system_error>

namespace tarvelo {

std::optional<std::filesystem::path> path_of_open_file(int fd) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    if (error) return std::nullopt;
    return path;
}

}  // namespace tarvelo
