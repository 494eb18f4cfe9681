/*
 * Installs game packages from a file path or from Base64 text, and settles work that was
 * interrupted. Both commands resolve the games folder first, pass a package path and the public
 * key to install::install_package, and turn the result into JSON or a command error through
 * install_outcome. The Base64 route writes the decoded bytes to a file first, so the installer
 * gets a path in both cases.
 */
#include "lib/games/install_commands.hpp"

#include "base/base64.hpp"
#include "base/system_io.hpp"
#include "base/unicode_text.hpp"
#include "base/work_claim.hpp"
#include "install/install_recovery.hpp"
#include "lib/games/downloaded_package.hpp"
#include "lib/games/games_dir.hpp"
#include "lib/storage/atomic_file.hpp"

namespace tarvelo {

namespace {

// Downloaded packages wait in `tmp` of the data folder, beside `games`.
constexpr std::string_view kDownloads = "tmp";

CommandOutcome install_outcome(const Expected<install::InstallResult, std::string>& installed) {
    if (!installed) return command_error(installed.error());
    return serialize_install_result(*installed);
}

}  // namespace

Json serialize_install_result(const install::InstallResult& result) {
    return Json{{"game_id", result.game_id},
                {"package_version", result.package_version},
                {"package_path", result.package_path}};
}

void recover_interrupted_work(const PathResult& data_dir) {
    if (!data_dir) return;
    // The path is joined here and not taken from games_dir, which would create the folder.
    install::recover_interrupted_installs(*data_dir / "games");
    // Whatever is in `tmp` is a download or an unpacking that its writer holds while it lasts.
    remove_unclaimed_entries(*data_dir / kDownloads);
    remove_unclaimed_parts(*data_dir / "media");
    remove_unclaimed_parts(*data_dir);
}

CommandOutcome install_game_cmd(const platform::Desktop& desktop, const std::string& pkg_path,
                                std::string_view public_key_pem) {
    auto games = games_dir(desktop.data_dir());
    if (!games) return command_error(games.error());
    remove_stale_downloads(games->parent_path() / kDownloads);
    return install_outcome(install::install_package(pkg_path, *games, public_key_pem));
}

CommandOutcome install_downloaded_package_cmd(const platform::Desktop& desktop, std::string data_b64,
                                              std::string_view public_key_pem) {
    auto games = games_dir(desktop.data_dir());
    if (!games) return command_error(games.error());
    auto package = base64_decode(trim_white_space(data_b64));
    // Swapping with a temporary gives the buffer up at once, while clear() may keep it. A package
    // at the limit of 536870912 bytes is about 716 million Base64 characters, which would
    // otherwise stay in memory during the installation.
    std::string().swap(data_b64);
    if (!package) return command_error("Пакет повреждён (base64): " + package.error());
    // The limit applies to the decoded bytes, and a package of exactly that size passes.
    if (package->size() > kDownloadedPackageLimit) return command_error("Пакет слишком большой");
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    auto tmp = downloads_folder(*data_dir);
    if (!tmp) return command_error(tmp.error());
    auto saved = save_downloaded_package(*tmp, *package);
    // The bytes have been handed to the file by now, so their memory is given up before the
    // installer runs.
    std::string().swap(*package);
    if (!saved) return command_error("Не удалось сохранить пакет: " + saved.error());
    // `saved` has to outlive this call, because the installer works from its path.
    auto installed = install::install_package(saved->path(), *games, public_key_pem);
    return install_outcome(installed);
}

}  // namespace tarvelo
