/*
 * Asks Linux for the running program's path through the /proc/self/exe link, reporting failure
 * without throwing.
 */
#include "platform/running_program.hpp"

namespace tarvelo::platform {

std::filesystem::path running_program_file() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

}  // namespace tarvelo::platform
