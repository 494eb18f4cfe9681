#include "lib/media_import.hpp"

#include <fstream>

#include "lib/atomic_file.hpp"

namespace tarvelo {

namespace {

namespace fs = std::filesystem;

bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const auto size_a = fs::file_size(a, error);
    if (error) return false;
    const auto size_b = fs::file_size(b, error);
    if (error || size_a != size_b) return false;
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    if (!in_a || !in_b) return false;
    constexpr std::size_t kChunk = 1 << 16;
    std::string chunk_a(kChunk, '\0'), chunk_b(kChunk, '\0');
    while (in_a && in_b) {
        in_a.read(chunk_a.data(), kChunk);
        in_b.read(chunk_b.data(), kChunk);
        if (in_a.gcount() != in_b.gcount()) return false;
        if (chunk_a.compare(0, in_a.gcount(), chunk_b, 0, in_b.gcount()) != 0) return false;
    }
    return in_a.eof() && in_b.eof();
}

fs::path numbered(const fs::path& name, int number) {
    return name.stem().string() + " (" + std::to_string(number) + ")" + name.extension().string();
}

// The destination for `source`: a file with the same content that is already stored, or the
// first name of "name.ext", "name (2).ext", "name (3).ext", … that nothing uses.
struct Destination {
    fs::path path;
    bool stored;
};

Destination choose_destination(const fs::path& folder, const fs::path& name, const fs::path& source) {
    for (int number = 1;; ++number) {
        const fs::path candidate = folder / (number == 1 ? name : numbered(name, number));
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate, error))) return {candidate, false};
        if (same_content(source, candidate)) return {candidate, true};
    }
}

bool usable_file_name(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

CommandOutcome import_media_cmd(platform::Desktop& desktop, std::string_view source_path) {
    const fs::path source{std::string(source_path)};
    std::error_code error;
    // A name holding NUL names no file; cut at the NUL it would name another one.
    if (source_path.find('\0') != std::string_view::npos || !fs::exists(fs::status(source, error))) return command_error("Файл не найден: " + std::string(source_path));
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    const fs::path folder = *data_dir / "media";
    fs::create_directories(folder, error);
    if (error) return command_error(error.message());
    const fs::path name = source.filename();
    if (!usable_file_name(name)) return command_error("Некорректное имя файла");

    const Destination destination = choose_destination(folder, name, source);
    if (destination.stored) return Json(destination.path.string());
    // Copied under a hidden name first: a failed copy leaves no half file under the real one.
    const fs::path temporary = temporary_sibling(destination.path);
    fs::copy_file(source, temporary, error);
    if (!error) fs::rename(temporary, destination.path, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return command_error("Не удалось скопировать: " + error.message());
    }
    return Json(destination.path.string());
}

}  // namespace tarvelo
