#include "lib/games/package_file_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/system_io.hpp"
#include "base/unique_fd.hpp"
#include "install/sha256.hpp"

namespace tarvelo {

namespace {

constexpr std::size_t kPiece = 8192;

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace

CommandOutcome verify_package_sha256_cmd(const std::string& path, std::string_view expected_hex) {
    struct stat info {};
    // A name holding NUL names no file; cut at the NUL it would name another one.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
        return command_error("Файл пакета не найден: " + path);
    }
    // Opened without waiting, so a pipe with no writer cannot hold the file worker.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) return command_error("Не удалось открыть: " + system_error_text(errno));
    install::Sha256 sha;
    std::string failure;
    // A folder opens on this system but is no file to hash; a device or a pipe could be read for
    // ever.
    if (::fstat(fd, &info) != 0) {
        failure = "Не удалось открыть: " + system_error_text(errno);
    } else if (S_ISDIR(info.st_mode)) {
        failure = "Не удалось открыть: " + system_error_text(EISDIR);
    } else if (!S_ISREG(info.st_mode)) {
        failure = "Не удалось открыть: это не обычный файл";
    }
    char piece[kPiece];
    while (failure.empty()) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got == 0) break;
        if (got > 0) {
            sha.update(std::string_view(piece, static_cast<std::size_t>(got)));
        } else if (errno != EINTR) {
            failure = "Не удалось прочитать: " + system_error_text(errno);
        }
    }
    if (!failure.empty()) return command_error(failure);
    const std::string actual = hex_lower(sha.finish());
    if (!equal_ignoring_ascii_case(expected_hex, actual)) {
        return command_error("SHA-256 не совпадает: ожидалось " + std::string(expected_hex) + ", получено " + actual);
    }
    return Json(nullptr);
}

}  // namespace tarvelo
