/*
 * Compares the caller's label with the one operator label and gives back an empty check on a match
 * or an error text otherwise; the browser guard takes the web view's label, the other two the
 * window's.
 */
#include "lib/dispatch/guards.hpp"

#include "lib/dispatch/call_errors.hpp"

namespace tarvelo {

CommandCheck require_operator(std::string_view window_label) {
    if (window_label == kOperatorLabel) return {};
    return command_error("Доступ запрещён: операция доступна только окну оператора");
}

CommandCheck require_browser_operator(std::string_view webview_label) {
    if (webview_label == kOperatorLabel) return {};
    return command_error("Доступ запрещён: браузером управляет только окно оператора");
}

CommandCheck require_facility_grant(std::string_view window_label, std::string_view command) {
    if (window_label == kOperatorLabel) return {};
    return command_error(call_errors::facility_refused(command));
}

}  // namespace tarvelo
