#include "platform/session_bus.hpp"

#include <system_error>

namespace tarvelo::platform {

std::optional<std::string> address_for_missing_session_bus(const SessionBusClues& clues) {
    if (!clues.address.empty() || clues.launcher_installed) return std::nullopt;
    if (!clues.runtime_dir.empty()) {
        std::error_code error;
        if (std::filesystem::is_socket(clues.runtime_dir / "bus", error)) return std::nullopt;
    }
    // Not a socket: a connection to it is refused at once.
    return "unix:path=/dev/null";
}

}  // namespace tarvelo::platform
