/*
 * Saves a file sent by a page as base64 to a place the operator picks. The work changes threads
 * three times: decoding on the worker, the dialog on the event loop, writing on the worker again.
 * The call and the decoded bytes are shared between these steps, and whichever step ends the chain
 * finishes the call.
 */
#include "lib/export_saving.hpp"

#include <memory>

#include "lib/atomic_file.hpp"
#include "lib/base64.hpp"
#include "lib/guards.hpp"

namespace tarvelo {

namespace {

struct ExportRequest {
    std::string filename;
    std::string data_b64;
    std::optional<std::string> filter_name;
    std::optional<std::string> filter_ext;
};

void write_chosen(CallPtr call, std::shared_ptr<const std::string> bytes, platform::SaveDialogAnswer answer) {
    if (!answer) return call->finish(command_error(answer.error()));
    // A cancelled dialog is no error: the page gets null, while a successful save gives the chosen
    // path.
    if (!answer->has_value()) return call->finish(Json(nullptr));
    call->desktop().run_on_worker([call, bytes, path = **answer] {
        if (auto written = write_file_atomically(path, *bytes); !written) {
            return call->finish(command_error("Не удалось сохранить файл: " + written.error()));
        }
        call->finish(Json(path.string()));
    });
}

void ask_where(CallPtr call, const ExportRequest& request, std::shared_ptr<const std::string> bytes) {
    platform::Desktop& desktop = call->desktop();
    platform::SaveDialogOptions options;
    options.file_name = offered_file_name(request.filename);
    options.folder = desktop.downloads_dir();
    // The filter needs both its name and its extension; with only one of them the dialog opens
    // without a filter.
    if (request.filter_name && request.filter_ext) {
        options.filter = platform::FileFilter{*request.filter_name, {*request.filter_ext}};
    }
    desktop.show_save_dialog(
        options, [call, bytes](platform::SaveDialogAnswer answer) { write_chosen(call, bytes, std::move(answer)); });
}

}  // namespace

// Drops separators and NUL so that the offered name cannot point into another folder: "../a/b.txt"
// becomes "..ab.txt". A name made only of such characters comes out empty.
std::string offered_file_name(std::string_view filename) {
    std::string name;
    for (char c : filename) {
        if (c != '/' && c != '\\' && c != '\0') name += c;
    }
    return name;
}

void save_export_file(CallPtr call) {
    const std::string window = call->window();
    // The arguments are read before the guard, so a malformed call throws ArgumentError whichever
    // window sent it.
    auto request = std::make_shared<ExportRequest>(ExportRequest{
        call->args().string("filename"),
        call->args().string("dataB64"),
        call->args().optional_string("filterName"),
        call->args().optional_string("filterExt"),
    });
    if (auto allowed = require_operator(window); !allowed) return call->finish(unexpected(allowed.error()));
    call->desktop().run_on_worker([call, request] {
        auto bytes = base64_decode(request->data_b64);
        if (!bytes) return call->finish(command_error("Некорректные данные файла: " + bytes.error()));
        auto decoded = std::make_shared<const std::string>(std::move(*bytes));
        request->data_b64.clear();
        call->desktop().run_on_main([call, request, decoded] { ask_where(call, *request, decoded); });
    });
}

}  // namespace tarvelo
