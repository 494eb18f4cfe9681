/*
 * Opens a file through the data scope check, reads it whole from that same descriptor and answers
 * base64, with each refusal turned into an error text.
 */
#include "lib/storage/read_data_file.hpp"

#include <unistd.h>

#include <cerrno>

#include "base/base64.hpp"
#include "lib/storage/data_scope.hpp"

namespace tarvelo {

CommandOutcome read_data_file(const std::filesystem::path& data_dir, std::string_view path) {
    auto file = open_in_data_scope(data_dir, path);
    if (!file) {
        switch (file.error()) {
            case ScopeRefusal::Missing: return command_error("Файл не найден: " + std::string(path));
            case ScopeRefusal::Unreadable: return command_error("Не удалось прочитать: " + std::string(path));
            default: return command_error("Доступ к файлу запрещён: " + std::string(path));
        }
    }
    if (file->size > kDataFileReadLimit) {
        return command_error("Файл слишком большой для чтения: " + std::string(path) + " (больше 64 МиБ)");
    }
    // The size reported at opening fixes the length: bytes appended later are not read, and an
    // empty file skips the loop.
    std::string bytes(file->size, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file->fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        // An end of file before that length is an error too, since the rest of the buffer would go
        // out as zero bytes.
        if (got <= 0) return command_error("Не удалось прочитать: " + std::string(path));
        filled += static_cast<std::size_t>(got);
    }
    return Json(base64_encode(bytes));
}

}  // namespace tarvelo
