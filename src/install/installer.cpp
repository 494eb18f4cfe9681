/*
 * Installs a game package as a folder named after its version, inside a folder named after its
 * game. Both entry points run the same steps: repair what earlier runs left, load the package,
 * check it, unpack it into a staging folder, flush that to the disk and rename it into place. No
 * entry is written before the checks pass, and an existing version folder is moved only once the
 * staging folder is complete. The loaded file stays alive throughout, while the checks and the
 * unpacking hand back stretches they are done with through a callback.
 */
#include "install/installer.hpp"

#include <unistd.h>

#include <mutex>
#include <optional>

#include "base/system_io.hpp"
#include "install/games_folder_lock.hpp"
#include "install/install_recovery.hpp"
#include "install/package_checks.hpp"
#include "install/package_signature.hpp"

namespace tarvelo::install {

namespace {

namespace fs = std::filesystem;

// Does not follow links, so a dangling link in the way is also seen and dealt with.
bool present(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Runs the checks in order and stops at the first that fails, with its text. `done` goes to the
// content hash, which needs every byte once; the unpacking later reads them again.
Expected<TvpkManifest, std::string> check_package(const PackageEntries& entries, std::string_view public_key_pem,
                                                  const ReleaseBytes& done) {
    // Must come first: the results of find_entry below are dereferenced without a test.
    if (auto required = check_required_entries(entries); !required) return unexpected(required.error());
    if (auto names = check_entry_names(entries); !names) return unexpected(names.error());
    auto manifest = check_manifest(find_entry(entries, kManifestEntry)->data);
    if (!manifest) return unexpected(manifest.error());
    auto header = check_header(find_entry(entries, kHeaderEntry)->data, *manifest);
    if (!header) return unexpected(header.error());
    if (auto sizes = check_size_limits(*header, entries); !sizes) return unexpected(sizes.error());
    if (auto hash = check_content_hash(*header, entries, done); !hash) return unexpected(hash.error());
    if (auto signature = verify_package_signature(*header, public_key_pem); !signature) {
        return unexpected(signature.error());
    }
    return header;
}

// A kill at any step leaves a state that recover_interrupted_installs completes or undoes: the
// backup is only cut down while its version folder exists, and a version folder is only removed
// after it has been renamed out of the way.
PackageCheck swap_in(const fs::path& staging, const fs::path& version, const FolderOps& ops) {
    // For version 1.2 the backup is "1.2.bak" beside it, the name that recovery looks for.
    fs::path backup = version;
    backup += ".bak";
    // Between the two renames the version is missing: no reader of the games folder looks then.
    std::unique_lock changing(games_folder_lock());
    if (present(version)) {
        // A folder cannot be renamed over one that is not empty, so an old backup has to go first.
        // The version is still in place here, so nothing is lost if the removal stops half way.
        if (present(backup)) {
            if (auto error = ops.remove_all(backup))
                return unexpected("Не удалось очистить backup: " + system_error_text(error));
        }
        if (auto error = ops.rename(version, backup)) {
            return unexpected("Не удалось сохранить предыдущую версию: " + system_error_text(error));
        }
    }
    // On failure the previous version is put back. Should something stand at the version's name
    // even so, it is first moved aside to the staging name plus ".discarded", which still starts
    // with ".tmp-", so a later recovery can clear it. If it cannot be moved, the backup stays
    // where it is.
    if (auto error = ops.rename(staging, version)) {
        if (present(version)) {
            fs::path discarded = staging;
            discarded += ".discarded";
            if (!ops.rename(version, discarded)) ops.remove_all(discarded);
        }
        if (present(backup) && !present(version)) ops.rename(backup, version);
        return unexpected("Не удалось установить новую версию: " + system_error_text(error));
    }
    // The new version is in place, so readers may look again while the slower flush and removal
    // run.
    changing.unlock();
    // The new folder's name in the game folder is made durable; a failure here changes nothing
    // that is already in place.
    flush_folder(version.parent_path());
    // Comes after the flush: cutting the backup down before the new name is durable could leave
    // neither version after a power cut. A failed removal is passed over, as the next recovery
    // removes a backup that stands beside its version.
    if (present(backup)) ops.remove_all(backup);
    return {};
}

}  // namespace

// Writes each entry except the header below `staging`, making parent folders as needed. It stops
// at the first failure and leaves what was written so far; the caller removes the folder.
PackageCheck extract_entries(const PackageEntries& entries, const fs::path& staging, const FolderOps& ops,
                             const ReleaseBytes& done) {
    for (const auto& entry : entries) {
        if (entry.name == kHeaderEntry) continue;
        // The destination is built from the split components, not from the raw name, and a name
        // that does not split into a valid path ends the unpacking.
        const auto components = entry_path(entry.name);
        if (!components) return unexpected("Недопустимый путь: " + entry.name);
        fs::path destination = staging;
        for (std::string_view component : *components) destination /= component;
        if (auto error = ops.create_directories(destination.parent_path())) {
            return unexpected("Не удалось создать каталог: " + system_error_text(error));
        }
        if (entry.data.size() > kFileSizeLimit) return unexpected("Файл «" + entry.name + "» слишком большой");
        if (auto error = ops.write_file(destination, entry.data)) {
            return unexpected("Не удалось записать файл: " + system_error_text(error));
        }
        // Called only after the write has succeeded, since the bytes may be dropped from memory
        // here.
        if (done) done(entry.data);
    }
    return {};
}

namespace {

Expected<InstallResult, std::string> install_checked(const fs::path& package, const fs::path& games,
                                                     std::string_view public_key_pem,
                                                     std::optional<std::string_view> expected_game_id, bool mapped,
                                                     const FolderOps& ops) {
    // Runs before this installation makes its own staging folder. It takes and releases the games
    // folder lock itself, so the lock is free again when swap_in needs it.
    recover_interrupted_installs(games, ops);
    auto file = mapped ? map_whole_file(package, kPackageSizeLimit) : read_whole_file(package, kPackageSizeLimit);
    if (!file) return unexpected("Не удалось прочитать пакет: " + file.error());
    auto read = read_package_entries(file->view());
    if (!read) return unexpected(read.error());
    const PackageEntries& entries = *read;
    // Refers to `file`, so it must not be used after this call ends. For a package read into
    // memory release() does nothing.
    const ReleaseBytes release = [&file](std::string_view part) { file->release(part); };
    auto header = check_package(entries, public_key_pem, release);
    if (!header) return unexpected(header.error());
    // Compared only after the checks, so the id comes from a header whose signature has been
    // verified.
    if (expected_game_id && *header->game_id != *expected_game_id) return unexpected(std::string(kOtherGame));

    const fs::path game = games / *header->game_id;
    const fs::path version = game / *header->version;
    // Staging lies in the game folder, beside the version, so that the final rename stays within
    // one file system. Process 4242 installing version 1.2 of "demo" fills demo/.tmp-4242 and
    // renames it to demo/1.2.
    const fs::path staging = game / (".tmp-" + std::to_string(::getpid()));
    // The process number is part of the name, so a folder found here can come from an earlier run
    // with the same number that the recovery did not remove.
    if (present(staging)) {
        if (auto error = ops.remove_all(staging)) {
            return unexpected("Не удалось очистить временную директорию: " + system_error_text(error));
        }
    }
    // Held until the installation ends, so that no clean-up (at another copy's start) takes it.
    auto claim = ops.claim_folder(staging);
    if (!claim) return unexpected("Не удалось создать директорию: " + system_error_text(claim.error()));
    if (auto extracted = extract_entries(entries, staging, ops, release); !extracted) {
        ops.remove_all(staging);
        return unexpected(extracted.error());
    }
    // Everything written is on the disk before it can become the version in use.
    if (auto error = ops.flush(staging)) {
        ops.remove_all(staging);
        return unexpected("Не удалось записать файл: " + system_error_text(error));
    }
    if (auto swapped = swap_in(staging, version, ops); !swapped) return unexpected(swapped.error());
    return InstallResult{*header->game_id, *header->version, path_text(version)};
}

}  // namespace

Expected<InstallResult, std::string> install_package(const fs::path& package, const fs::path& games,
                                                     std::string_view public_key_pem, const FolderOps& ops) {
    // Takes a package with any game id and reads it into memory, so later changes to the file
    // cannot reach the installation.
    return install_checked(package, games, public_key_pem, std::nullopt, false, ops);
}

Expected<InstallResult, std::string> install_package_of(const fs::path& package, const fs::path& games,
                                                        std::string_view public_key_pem,
                                                        std::string_view expected_game_id, const FolderOps& ops) {
    // Maps the package, so the caller must keep the file unchanged until this returns.
    return install_checked(package, games, public_key_pem, expected_game_id, true, ops);
}

}  // namespace tarvelo::install
