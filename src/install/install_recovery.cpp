/*
 * Walks the game folders and repairs each one by the names of its entries, which tell staging
 * folders and backups from versions. The lock is held alone for the whole pass, so a caller must
 * not already hold it.
 */
#include "install/install_recovery.hpp"

#include <mutex>
#include <string>
#include <vector>

#include "install/games_folder_lock.hpp"

namespace tarvelo::install {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingPrefix = ".tmp-";
constexpr std::string_view kBackupSuffix = ".bak";

// Does not follow links, so a dangling link still counts as present and its name as taken.
bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Only a folder the installer moved aside is ever put back; a link is no backup of ours.
bool real_folder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(fs::symlink_status(path, ignored));
}

// The names are collected before anything changes, so renames and removals do not disturb the
// listing. A folder that cannot be read counts as empty.
std::vector<fs::path> entries_of(const fs::path& folder) {
    auto entries = list_folder(folder);
    return entries ? std::move(*entries) : std::vector<fs::path>{};
}

void recover_game(const fs::path& game, const FolderOps& ops) {
    for (const fs::path& entry : entries_of(game)) {
        const std::string name = entry.filename().string();
        if (name.starts_with(kStagingPrefix)) {
            remove_unless_claimed(entry, ops.remove_all);
        } else if (name.size() > kBackupSuffix.size() && name.ends_with(kBackupSuffix)) {
            // "1.2.bak" belongs to version "1.2". A name that is just ".bak" is left out above,
            // since it would give an empty version name and so the game folder itself.
            const fs::path version = game / name.substr(0, name.size() - kBackupSuffix.size());
            if (present(version)) {
                ops.remove_all(entry);
            } else if (real_folder(entry)) {
                ops.rename(entry, version);
            }
        }
    }
    std::error_code ignored;
    // Removes only an empty folder; if looking into it fails, it stays.
    if (fs::is_empty(game, ignored) && !ignored) fs::remove(game, ignored);
}

}  // namespace

void recover_interrupted_installs(const fs::path& games, const FolderOps& ops) {
    const std::unique_lock changing(games_folder_lock());
    for (const fs::path& game : entries_of(games)) {
        std::error_code error;
        if (fs::is_directory(fs::symlink_status(game, error)) && !error) recover_game(game, ops);
    }
}

}  // namespace tarvelo::install
