#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo {

// The folder below the data folder where the browser panels keep their sites' data (cookies,
// storage) across restarts; the sites' logins there are no page's to read.
inline constexpr std::string_view kBrowserDataFolder = "browser";

// `$XDG_DATA_HOME/<identifier>`, or `~/.local/share/<identifier>` when that is unset or not an
// absolute path. Resolving never creates anything.
Expected<std::filesystem::path, std::string> resolve_data_dir(const char* xdg_data_home, const char* home);

// The same from the process environment, read anew on every call.
Expected<std::filesystem::path, std::string> app_data_dir();

}  // namespace tarvelo

namespace tarvelo {

// The pages' own storage lives beside the data folder, outside the local-file scope.
struct WebStorageDirs {
    std::filesystem::path data;
    std::filesystem::path cache;
};
WebStorageDirs web_storage_dirs();

}  // namespace tarvelo
