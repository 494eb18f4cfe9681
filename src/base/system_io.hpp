#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace tarvelo {

// The operator's text for a system error: a full disk (or a used-up quota) always reads as such,
// in Russian, since copies and writes report it in many ways; any other error in the system's own
// words.
inline constexpr std::string_view kDiskFullText = "На диске нет места";
std::string system_error_text(int error_number);
std::string system_error_text(const std::error_code& error);

// Writes every byte to `fd`, going on after interruptions; false with errno set on failure.
bool write_all(int fd, std::string_view bytes);

}  // namespace tarvelo
