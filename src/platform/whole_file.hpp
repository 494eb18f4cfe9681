#pragma once

#include <filesystem>
#include <string_view>

namespace tarvelo::platform {

// Writes `bytes` to `file` under a temporary name of this process's and renames it into place, so
// that no reader, nor another copy of the program writing the same file, ever sees half of it.
// Creates the folder; false when the file could not be written.
bool write_whole_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tarvelo::platform
