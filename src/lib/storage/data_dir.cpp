/*
 * Works out per-user folders from the XDG variables, with HOME as the fallback, and creates
 * nothing. The data folder lookup answers an error when neither variable is usable, while the web
 * storage lookup always yields a pair of paths.
 */
#include "lib/storage/data_dir.hpp"

#include <cstdlib>

#include "app_config.hpp"

namespace tarvelo {

Expected<std::filesystem::path, std::string> resolve_data_dir(const char* xdg_data_home, const char* home) {
    std::filesystem::path base;
    // Null is tested first, as getenv answers null for an unset variable; an empty or relative
    // value falls through to HOME.
    if (xdg_data_home && *xdg_data_home && std::filesystem::path(xdg_data_home).is_absolute()) {
        base = xdg_data_home;
    } else if (home && *home && std::filesystem::path(home).is_absolute()) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return unexpected(std::string("не удалось определить папку данных пользователя: не задана переменная HOME"));
    }
    return base / std::string(config::kIdentifier);
}

Expected<std::filesystem::path, std::string> app_data_dir() {
    return resolve_data_dir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace tarvelo

namespace tarvelo {

namespace {
std::filesystem::path xdg_base(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute()) return value;
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the folder lands under /tmp, e.g. `/tmp/.cache`, so callers have no
    // error to handle.
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}
}  // namespace

WebStorageDirs web_storage_dirs() {
    const std::string name = std::string(config::kIdentifier) + ".webview";
    return {xdg_base("XDG_DATA_HOME", ".local/share") / name, xdg_base("XDG_CACHE_HOME", ".cache") / name};
}

}  // namespace tarvelo
