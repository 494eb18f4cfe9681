/*
 * Writes the bytes to a sibling file named after the process id, then renames it over the target.
 */
#include "platform/whole_file.hpp"

#include <unistd.h>

#include <fstream>
#include <string>

namespace tarvelo::platform {

bool write_whole_file(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::filesystem::path part = file.string() + ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out a failed open or write before the old file is replaced.
        if (!out.flush()) {
            std::filesystem::remove(part, error);
            return false;
        }
    }
    // Both names lie in one folder, so the rename replaces the target in one step.
    std::filesystem::rename(part, file, error);
    if (!error) return true;
    std::filesystem::remove(part, error);
    return false;
}

}  // namespace tarvelo::platform
