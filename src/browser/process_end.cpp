/*
 * Reports that a browser view's web process ended, in the same way as load failures are reported.
 * The reporter builds a Russian message, emits it as a JSON event, and returns the document to
 * show, or an empty string while the page is being reloaded.
 */
#include "browser/process_end.hpp"

#include "base/json.hpp"
#include "browser/load_failure.hpp"

namespace tarvelo::browser {

std::string process_end_message(std::string_view parent, platform::PageEnd end, bool reloading) {
    const std::string how = end == platform::PageEnd::out_of_memory ? "превысила лимит памяти" : "аварийно завершилась";
    if (reloading) return "Страница " + how + " — загружаем её снова";
    const std::string left =
        "Страница " + how + " сразу после нескольких загрузок — автоматическая перезагрузка остановлена";
    // The advice depends on the window: for the stage the operator is told to switch it off and on
    // again, elsewhere to press the refresh button.
    if (parent == "stage") return left + ", зрители видят тёмный экран. Выключите и снова включите «В сцену»";
    return left + ". Нажмите «Обновить»";
}

std::function<std::string(platform::PageEnd, bool)> process_end_reporter(platform::Desktop& desktop,
                                                                         std::string_view parent) {
    // The returned function owns its copy of the parent name but only refers to the desktop, which
    // must outlive it.
    return [&desktop, parent = std::string(parent)](platform::PageEnd end, bool reloading) {
        std::string message = process_end_message(parent, end, reloading);
        const Json payload = {{"parent", parent},
                              {"reason", platform::page_end_name(end)},
                              {"reloading", reloading},
                              {"message", message}};
        desktop.emit(kProcessEndedEvent, payload.dump());
        if (reloading) return std::string();
        return parent == "stage" ? std::string(audience_failure_page())
                                 : load_failure_page(message, "Страница остановлена");
    };
}

}  // namespace tarvelo::browser
