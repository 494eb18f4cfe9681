#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/expected.hpp"
#include "base/unique_fd.hpp"

namespace tarvelo {

// Why a file was not opened, in the order the checks run.
enum class ScopeRefusal {
    Malformed,     // not an absolute path, or a NUL inside
    Climbing,      // a ".." segment
    OutsideScope,  // not below the data folder, or in the browser panels' folder; also through a link
    Missing,       // no such file, or not a regular file
    Unreadable,
};

struct ScopedFile {
    UniqueFd fd;
    std::uint64_t size = 0;
};

// Opens a file for reading only when it lies below `data_dir`, and not in the browser panels' folder. The scope is
// checked on the path as given and again on the path of the file actually opened, with every link resolved.
Expected<ScopedFile, ScopeRefusal> open_in_data_scope(const std::filesystem::path& data_dir,
                                                      std::string_view absolute_path);

}  // namespace tarvelo
