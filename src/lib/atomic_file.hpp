#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/expected.hpp"

namespace tarvelo {

// The system's own text for an error number.
std::string system_error_text(int error_number);

// A name beside `target` that nothing else uses: hidden, so that listings skip it while it fills.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Writes `bytes` to a temporary file beside `target`, then renames it over `target`: a reader
// sees the old file or the whole new one, never a half-written one. The error is the system's text.
// Writes every byte to `fd`, going on after interruptions; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tarvelo
