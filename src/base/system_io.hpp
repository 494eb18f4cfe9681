#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// The system's own text for an error number.
std::string system_error_text(int error_number);

// Writes every byte to `fd`, going on after interruptions; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

}  // namespace tarvelo
