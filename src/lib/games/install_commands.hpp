#pragma once

#include <string>
#include <string_view>

#include "base/command_error.hpp"
#include "install/installer.hpp"
#include "lib/games/games_dir.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

inline constexpr std::size_t kDownloadedPackageLimit = 536870912;

// What installations, downloads, imports and writes killed part-way left in the data folder,
// completed or undone and cleared, except what a running copy of the program holds; run once at
// start-up, before any page can ask for a game.
void recover_interrupted_work(const PathResult& data_dir);

Json serialize_install_result(const install::InstallResult& result);

// Installs the package file the operator chose.
CommandOutcome install_game_cmd(const platform::Desktop& desktop, const std::string& pkg_path,
                                std::string_view public_key_pem);

// Installs a package the page downloaded, handed over as Base64 and kept in `tmp` only while it
// is being installed.
CommandOutcome install_downloaded_package_cmd(const platform::Desktop& desktop, std::string data_b64,
                                              std::string_view public_key_pem);

}  // namespace tarvelo
