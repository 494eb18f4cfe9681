#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "base/system_io.hpp"

namespace tarvelo {

// A name beside `target` that nothing else uses: hidden, so that listings skip it while it fills.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Removes the temporary siblings in `folder` that no running process holds: those of writes and
// copies cut short by a kill.
void remove_unclaimed_parts(const std::filesystem::path& folder);

// Writes `bytes` to a temporary file beside `target`, then renames it over `target`: a reader
// sees the old file or the whole new one, never a half-written one, and once it answers success the
// new file is on the disk. The error is the operator's text of the system's error.
Expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// Makes the names added, renamed or removed in `folder` durable; a failure is passed over, since
// what it flushes is already in place.
void flush_folder_entries(const std::filesystem::path& folder);

}  // namespace tarvelo
