#pragma once

#include <filesystem>

#include "install/folder_ops.hpp"

namespace tarvelo::install {

// Completes or undoes what installations killed part-way left in the games folder: a version
// folder that is missing while its backup is there gets the backup back (the backup is whole: it
// is only ever cut down while its version folder exists); a backup beside its version folder is
// removed; staging folders that no running installation holds (of killed or failed runs, of this
// copy or another) are removed, and so is a game folder left empty. Runs at start-up and before
// each installation; its own failures are passed over, the next run tries again.
void recover_interrupted_installs(const std::filesystem::path& games, const FolderOps& ops = real_folder_ops());

}  // namespace tarvelo::install
