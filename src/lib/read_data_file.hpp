#pragma once

#include <filesystem>
#include <string_view>

#include "lib/command_error.hpp"

namespace tarvelo {

// The bytes of a file below the data folder, as base64; nothing outside it is ever read.
CommandOutcome read_data_file(const std::filesystem::path& data_dir, std::string_view path);

}  // namespace tarvelo
