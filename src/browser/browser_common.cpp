/*
 * Maps a window name to its browser view's label by exact comparison, so an empty or differently
 * cased name is refused.
 */
#include "browser/browser_common.hpp"

#include "lib/guards.hpp"

namespace tarvelo::browser {

Expected<std::string, CommandError> browser_label_for_parent(std::string_view parent) {
    if (parent == kStageLabel) return std::string(kStageBrowser);
    if (parent == kOperatorLabel) return std::string(kOperatorBrowser);
    return command_error("Неизвестное окно для браузера: " + std::string(parent));
}

}  // namespace tarvelo::browser
