/*
 * Turns system error numbers into operator texts and writes whole buffers to a descriptor.
 */
#include "base/system_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tarvelo {

std::string system_error_text(int error_number) {
    if (error_number == ENOSPC || error_number == EDQUOT) return std::string(kDiskFullText);
    return std::generic_category().message(error_number);
}

std::string system_error_text(const std::error_code& error) {
    // Values of other categories are not errno numbers; one could equal ENOSPC by chance and
    // wrongly read as a full disk.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return system_error_text(error.value());
    }
    return error.message();
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes; the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace tarvelo
