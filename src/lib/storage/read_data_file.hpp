#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/command_error.hpp"

namespace tarvelo {

// The largest file handed to a page whole: its base64 text crosses the bridge as one string and
// is held a few times over on the way, so the limit keeps that within a page's means.
inline constexpr std::uint64_t kDataFileReadLimit = 64 * 1024 * 1024;

// The bytes of a file below the data folder, as base64; nothing outside it is ever read.
CommandOutcome read_data_file(const std::filesystem::path& data_dir, std::string_view path);

}  // namespace tarvelo
