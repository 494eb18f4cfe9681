#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/expected.hpp"

namespace tarvelo::update {

// An update's archive holds the program's installed files at its root; today that is the
// executable alone, since pages, media, icons and keys are compiled into it.
inline constexpr std::uint64_t kUpdateArchiveLimit = 536870912;
inline constexpr std::uint64_t kUnpackedLimit = 1073741824;
inline constexpr std::size_t kEntryLimit = 64;

// The working folder beside the installed files; an update is unpacked and swapped from there.
inline constexpr std::string_view kWorkFolder = ".tarvelo-update";

// Steps at which tests break in: an error code fails the step as a full disk or a lost right
// would; an exception thrown from it ends the update there as a kill would, leaving what it left.
using FailurePoint = std::function<std::error_code(std::string_view step, std::string_view name)>;

// Unpacks `archive` (any tar or zip form libarchive reads, compressed or not) into `into`, which
// must not exist yet. Only regular files at the archive's root are taken; anything else, or a
// name that could lead elsewhere, refuses the whole update. Answers the file names.
Expected<std::vector<std::string>, std::string> unpack_update_archive(const std::filesystem::path& archive,
                                                                      const std::filesystem::path& into,
                                                                      const FailurePoint& fail = {});

// Installs a downloaded, verified archive over the files in `installed_dir`: unpacked beside them
// and swapped in by renames, so the installed program is whole at every moment; an interrupted
// swap is undone by `recover_update` on the next start.
Expected<void, std::string> install_update(const std::filesystem::path& archive,
                                           const std::filesystem::path& installed_dir, const FailurePoint& fail = {});

// Undoes a swap that was cut short and removes what an earlier update left behind.
void recover_update(const std::filesystem::path& installed_dir);

}  // namespace tarvelo::update
