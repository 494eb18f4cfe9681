#include "browser/browser_common.hpp"

#include "lib/guards.hpp"

namespace tarvelo::browser {

Expected<std::string, CommandError> browser_label_for_parent(std::string_view parent) {
    if (parent == kStageLabel) return std::string(kStageBrowser);
    if (parent == kOperatorLabel) return std::string(kOperatorBrowser);
    return command_error("Неизвестное окно для браузера: " + std::string(parent));
}

Expected<std::string, CommandError> browser_view_label(std::string_view caller, std::string_view parent) {
    if (auto allowed = require_browser_operator(caller); !allowed) return unexpected(allowed.error());
    return browser_label_for_parent(parent);
}

}  // namespace tarvelo::browser
