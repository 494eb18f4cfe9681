#include "lib/storage/program_copy.hpp"

#include <cerrno>

#include "base/system_io.hpp"
#include "install/folder_ops.hpp"
#include "lib/storage/atomic_file.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kProgramFile = "program.json";

}  // namespace

CommandOutcome store_program_cmd(const platform::Desktop& desktop, const std::string& text) {
    constexpr std::string_view kFailed = "Программа не сохранена на диск: ";
    if (text.size() > kProgramCopyLimit) return command_error(std::string(kFailed) + "программа слишком большая");
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(std::string(kFailed) + data_dir.error());
    std::error_code error;
    std::filesystem::create_directories(*data_dir, error);
    if (error) return command_error(std::string(kFailed) + system_error_text(error));
    if (auto written = write_file_atomically(*data_dir / kProgramFile, text); !written) {
        return command_error(std::string(kFailed) + written.error());
    }
    return Json(nullptr);
}

CommandOutcome stored_program_cmd(const platform::Desktop& desktop) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    const auto path = *data_dir / kProgramFile;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return Json(nullptr);
    auto bytes = install::read_whole_file(path, kProgramCopyLimit);
    if (!bytes) return command_error("Не удалось прочитать сохранённую программу: " + bytes.error());
    return Json(std::string(bytes->view()));
}

}  // namespace tarvelo
