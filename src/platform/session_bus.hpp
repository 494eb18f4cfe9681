#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvelo::platform {

// What tells GLib where this user's session bus is.
struct SessionBusClues {
    // DBUS_SESSION_BUS_ADDRESS; empty when unset.
    std::string address;
    // XDG_RUNTIME_DIR, where a session's bus keeps its socket; empty when unset.
    std::filesystem::path runtime_dir;
    // Whether dbus-launch, which can find or start a bus for the display, is installed.
    bool launcher_installed = false;
};

// An address that fails at once, for a machine where GLib can find no session bus by any of its
// ways; none where it can.
std::optional<std::string> address_for_missing_session_bus(const SessionBusClues& clues);

}  // namespace tarvelo::platform
