/*
 * Saves a page's file in three hops: the file worker decodes the base64 text, the main loop shows
 * the save dialog, and the file worker writes the chosen file. Each hop passes `call` and the
 * shared bytes on to the next, and each path ends by finishing the call once, with an error, null
 * or the saved path.
 */
#include "lib/storage/export_saving.hpp"

#include <memory>

#include "base/base64.hpp"
#include "lib/storage/atomic_file.hpp"

namespace tarvelo {

namespace {

void write_chosen(const CallPtr& call, const std::shared_ptr<const std::string>& bytes,
                  platform::SaveDialogAnswer answer) {
    if (!answer) return call->finish(command_error(answer.error()));
    // A dialog that worked but holds no path means the operator cancelled, which is an answer and
    // not an error.
    if (!answer->has_value()) return call->finish(Json(nullptr));
    call->desktop().run_on_worker(
        platform::Worker::file_jobs, answering(call, [call, bytes, path = **answer] {
            // The outer `*` of `**answer` above opens the optional and the inner one the expected;
            // both were tested before.
            if (auto written = write_file_atomically(path, *bytes); !written) {
                return call->finish(command_error("Не удалось сохранить файл: " + written.error()));
            }
            call->finish(Json(path.string()));
        }));
}

void ask_where(const CallPtr& call, const ExportRequest& request, const std::shared_ptr<const std::string>& bytes) {
    platform::Desktop& desktop = call->desktop();
    platform::SaveDialogOptions options;
    options.file_name = offered_file_name(request.filename);
    options.folder = desktop.downloads_dir();
    // A filter needs both its name and its extension; with only one of them the dialog gets none.
    if (request.filter_name && request.filter_ext) {
        options.filter = platform::FileFilter{*request.filter_name, {*request.filter_ext}};
    }
    desktop.show_save_dialog(options, answering(call, [call, bytes](platform::SaveDialogAnswer answer) {
                                 write_chosen(call, bytes, std::move(answer));
                             }));
}

}  // namespace

std::string offered_file_name(std::string_view filename) {
    std::string name;
    for (char c : filename) {
        // "../a/b.txt" becomes "..ab.txt"; a name made of separators alone comes out empty.
        if (c != '/' && c != '\\' && c != '\0') name += c;
    }
    return name;
}

ExportRequest read_export_request(const CommandArgs& args) {
    return {args.string("filename"), args.string("dataB64"), args.optional_string("filterName"),
            args.optional_string("filterExt")};
}

void save_export_file(const CallPtr& call, ExportRequest request) {
    // Shared, so that the closures handed from thread to thread copy a pointer and not the whole
    // base64 text.
    auto held = std::make_shared<ExportRequest>(std::move(request));
    call->desktop().run_on_worker(
        platform::Worker::file_jobs, answering(call, [call, held] {
            // Decoded before the dialog, so the operator is not asked for a place when the data is
            // bad.
            auto bytes = base64_decode(held->data_b64);
            if (!bytes) return call->finish(command_error("Некорректные данные файла: " + bytes.error()));
            auto decoded = std::make_shared<const std::string>(std::move(*bytes));
            // ask_where needs only the names from here on; this write comes before the hand-over
            // to the main loop, so the two threads do not touch `held` at once.
            held->data_b64.clear();
            call->desktop().run_on_main(answering(call, [call, held, decoded] { ask_where(call, *held, decoded); }));
        }));
}

}  // namespace tarvelo
