#pragma once

#include <string>
#include <string_view>

namespace tarvelo::call_errors {

// The rejections that belong to the command channel itself rather than to any command body.
// They are fixed here, in one place, so the pages and the tests see one wording.

inline std::string unknown_command(std::string_view name) { return "Неизвестная команда «" + std::string(name) + "»"; }

inline std::string invalid_argument(std::string_view command, std::string_view key) {
    return "Некорректный аргумент «" + std::string(key) + "» команды «" + std::string(command) + "»";
}

inline std::string no_window(std::string_view command) {
    return "Команда «" + std::string(command) + "» доступна только странице окна приложения";
}

inline std::string malformed_call() { return "Некорректный вызов команды"; }

// A built-in facility (file dialog, file reading, restart, updates) called from a window that
// holds no grant for it.
inline std::string facility_refused(std::string_view command) {
    return "Команда «" + std::string(command) + "» недоступна этому окну";
}

// A body that failed in a way it did not foresee; the program goes on with the next call.
inline std::string internal_failure(std::string_view command, std::string_view what) {
    std::string text = "Внутренняя ошибка команды «" + std::string(command) + "»";
    if (!what.empty()) text += ": " + std::string(what);
    return text;
}

inline std::string out_of_memory(std::string_view command) {
    return "Недостаточно памяти для команды «" + std::string(command) + "»";
}

inline std::string unanswered(std::string_view command) {
    return "Команда «" + std::string(command) + "» завершилась без ответа";
}

inline std::string refused_caller() { return "Вызов отклонён: источник не подтверждён"; }

}  // namespace tarvelo::call_errors
