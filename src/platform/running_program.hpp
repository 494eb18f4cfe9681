#pragma once

#include <filesystem>

namespace tarvelo::platform {

// The file the running program was started from, as the system names it; empty if it cannot
// tell. Read once at start-up: an update later replaces the file under that path.
std::filesystem::path running_program_file();

}  // namespace tarvelo::platform
