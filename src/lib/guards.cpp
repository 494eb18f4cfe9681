/*
 * Each guard admits the operator label by exact comparison and answers other labels with an access
 * error; a default-made result means permission.
 */
#include "lib/guards.hpp"

namespace tarvelo {

CommandCheck require_operator(std::string_view window_label) {
    if (window_label == kOperatorLabel) return {};
    return command_error("Доступ запрещён: операция доступна только окну оператора");
}

CommandCheck require_browser_operator(std::string_view webview_label) {
    if (webview_label == kOperatorLabel) return {};
    return command_error("Доступ запрещён: браузером управляет только окно оператора");
}

}  // namespace tarvelo
