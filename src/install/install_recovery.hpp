#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "install/folder_ops.hpp"

namespace tarvelo::install {

// The process id in a staging folder's name (".tmp-<pid>", maybe followed by more), or none for
// any other name.
std::optional<long> staging_owner(std::string_view name);

// Completes or undoes what installations killed part-way left in the games folder: a version
// folder that is missing while its backup is there gets the backup back (the backup is whole: it
// is only ever cut down while its version folder exists); a backup beside its version folder is
// removed; staging folders of this process or of processes that have ended are removed, and so is
// a game folder left empty. Runs at start-up and before each installation; its own failures are
// passed over, the next run tries again.
void recover_interrupted_installs(const std::filesystem::path& games, const FolderOps& ops = real_folder_ops());

}  // namespace tarvelo::install
