#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "install/folder_ops.hpp"
#include "install/package_entries.hpp"

namespace tarvelo::install {

struct InstallResult {
    std::string game_id;
    std::string package_version;
    std::string package_path;
};

// Reads, checks and verifies the package, extracts it beside the game's versions and swaps it in
// as games/<gameId>/<version>. A folder of that version is only ever replaced by a complete new
// copy; until the swap succeeds the previous copy survives as the folder or as its backup.
Expected<InstallResult, std::string> install_package(const std::filesystem::path& package,
                                                     const std::filesystem::path& games,
                                                     std::string_view public_key_pem,
                                                     const FolderOps& ops = real_folder_ops());

// The text of a package whose manifest names another game than the one the operator chose.
inline constexpr std::string_view kOtherGame = "Пакет не соответствует выбранной игре";

// As `install_package`, for a package that must be of the game `expected_game_id`: one of another
// game is refused once its signature is checked, before anything is written. The package is a
// download of ours that nothing else changes, so it is mapped and its pages given back as each
// step is done with them: the program holds at most a stretch of it, never the whole.
Expected<InstallResult, std::string> install_package_of(const std::filesystem::path& package,
                                                        const std::filesystem::path& games,
                                                        std::string_view public_key_pem,
                                                        std::string_view expected_game_id,
                                                        const FolderOps& ops = real_folder_ops());

// Writes every entry but the header under `staging`, in archive order, telling `done` of each
// entry's bytes once they are written.
PackageCheck extract_entries(const PackageEntries& entries, const std::filesystem::path& staging,
                             const FolderOps& ops = real_folder_ops(), const ReleaseBytes& done = {});

}  // namespace tarvelo::install
