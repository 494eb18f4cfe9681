/*
 * Takes the program out of the sync messages that pass through the host, writes it to the data
 * folder and reads it back on request. A sync is filtered by event, sender and size in the
 * caller's thread, then parsed and stored on the short worker, and the outcome is emitted from the
 * main thread. Separately, a mark file whose mere existence is its value remembers whether page
 * storage held the program at the start before.
 */
#include "lib/storage/program_copy.hpp"

#include <optional>
#include <string>

#include "base/json.hpp"
#include "base/system_io.hpp"
#include "install/folder_ops.hpp"
#include "lib/dispatch/guards.hpp"
#include "lib/storage/atomic_file.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kProgramFile = "program.json";
constexpr std::string_view kPageStorageMark = "page-storage-held";
constexpr std::string_view kShowLoaded = "tarvelo:showLoaded";
// Besides the program a sync carries the media's paths and a few settings.
constexpr std::size_t kSyncLimit = kProgramCopyLimit + 1024 * 1024;
constexpr std::string_view kFailed = "Программа не сохранена на диск: ";
constexpr std::string_view kTooBig = "программа слишком большая";

// Checked apart from the sync limit, which leaves 1 MiB more for the rest of the message: a
// payload of 8.5 MiB passes there and can still hold a program over 8 MiB.
Expected<void, std::string> store_program_text(const platform::Desktop& desktop, const std::string& text) {
    if (text.size() > kProgramCopyLimit) return unexpected(std::string(kTooBig));
    auto data_dir = desktop.data_dir();
    if (!data_dir) return unexpected(data_dir.error());
    std::error_code error;
    std::filesystem::create_directories(*data_dir, error);
    if (error) return unexpected(system_error_text(error));
    return write_file_atomically(*data_dir / kProgramFile, text);
}

// The program of a sync as text; nothing for any other message, or a sync without a program.
std::optional<std::string> synced_program(std::string_view payload_json) {
    // Parsed without exceptions: malformed text gives a discarded value, which is no object and so
    // ends at the next check.
    const Json message = Json::parse(payload_json.begin(), payload_json.end(), nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto command = message.find("command");
    const auto payload = message.find("payload");
    if (command == message.end() || *command != kShowLoaded || payload == message.end() || !payload->is_object()) {
        return std::nullopt;
    }
    const auto show = payload->find("show");
    if (show == payload->end() || !show->is_object()) return std::nullopt;
    return show->dump();
}

void report(platform::Desktop& desktop, const Expected<void, std::string>& kept) {
    const Json word{{"error", kept ? Json(nullptr) : Json(std::string(kFailed) + kept.error())}};
    desktop.run_on_main([&desktop, text = word.dump()] { desktop.emit(kProgramCopyEvent, text); });
}

}  // namespace

void keep_program_from_sync(platform::Desktop& desktop, const platform::Caller& sender, std::string_view event,
                            std::string_view payload_json) {
    if (event != kStageCommandEvent || !sender.window_label || !require_operator(*sender.window_label)) return;
    // Measured before the copy and the parse, so an oversized payload costs neither.
    if (payload_json.size() > kSyncLimit) return report(desktop, unexpected(std::string(kTooBig)));
    // The view belongs to the caller and the job runs later, so the job gets a copy of its own.
    desktop.run_on_worker(platform::Worker::short_jobs, [&desktop, payload = std::string(payload_json)] {
        if (auto program = synced_program(payload)) report(desktop, store_program_text(desktop, *program));
    });
}

CommandOutcome stored_program_cmd(const platform::Desktop& desktop) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    const auto path = *data_dir / kProgramFile;
    std::error_code error;
    // Links are not followed here, so a dangling link goes on to the read instead of passing for
    // "no program kept".
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return Json(nullptr);
    auto bytes = install::read_whole_file(path, kProgramCopyLimit);
    if (!bytes) return command_error("Не удалось прочитать сохранённую программу: " + bytes.error());
    return Json(std::string(bytes->view()));
}

CommandOutcome page_storage_held_cmd(const platform::Desktop& desktop, bool holds) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    const auto mark = *data_dir / kPageStorageMark;
    std::error_code error;
    const auto found = std::filesystem::symlink_status(mark, error);
    // A mark that is merely absent can set the error code as well; the file type tells that
    // ordinary case from a real failure.
    if (error && found.type() != std::filesystem::file_type::not_found) {
        return command_error("Не удалось прочитать отметку памяти страницы: " + system_error_text(error));
    }
    const bool held = std::filesystem::exists(found);
    // Filled in before the mark changes, so it keeps the earlier start's word: with a mark present
    // and `holds` false, the answer is held = true and the mark is then removed.
    Json answer{{"held", held}, {"error", nullptr}};
    if (holds == held) return answer;
    Expected<void, std::string> changed;
    if (holds) {
        std::filesystem::create_directories(*data_dir, error);
        changed = error ? unexpected(system_error_text(error)) : write_file_atomically(mark, "");
    } else if (std::filesystem::remove(mark, error); error) {
        changed = unexpected(system_error_text(error));
    }
    // What the start before said is known all the same: the console still warns when it should.
    if (!changed) answer["error"] = "Не удалось записать отметку памяти страницы: " + changed.error();
    return answer;
}

}  // namespace tarvelo
