#pragma once

#include <filesystem>
#include <optional>

namespace tarvelo {

// The path of the file actually open under `fd`, every link resolved: what a check of "inside
// this folder" must look at once the file is open, since the path it was opened by may have
// changed under it.
std::optional<std::filesystem::path> path_of_open_file(int fd);

}  // namespace tarvelo
