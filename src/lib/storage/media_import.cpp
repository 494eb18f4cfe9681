#include "lib/storage/media_import.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <limits>

#include "base/system_io.hpp"
#include "base/work_claim.hpp"
#include "lib/storage/atomic_file.hpp"
#include "lib/storage/image_header.hpp"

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

// Copies `source` into the new file `target`, held while it fills and on the disk when done.
Expected<void, std::string> copy_held(const fs::path& source, const fs::path& target) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return unexpected(system_error_text(errno));
    auto out = create_claimed_file(target);
    if (!out) return unexpected(system_error_text(out.error()));
    std::string chunk(1 << 20, '\0');
    while (true) {
        const ssize_t got = ::read(in.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unexpected(system_error_text(errno));
        if (got == 0) break;
        if (!write_all(out->fd(), std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
            return unexpected(system_error_text(errno));
        }
    }
    if (::fsync(out->fd()) != 0) return unexpected(system_error_text(errno));
    return {};
}

// The picture's header as the file's first bytes give it. Opened without waiting, so that a pipe
// with no writer yet cannot hold the import here; reading one fails, and the copy says why.
ImageHeader header_of(const fs::path& source) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in) return {ImageHeader::Kind::unread};
    return read_image_header([&in](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
        constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
        if (offset > kLastOffset - length) return std::string();
        std::string bytes(length, '\0');
        std::size_t got = 0;
        while (got < length) {
            const ssize_t read = ::pread(in.get(), bytes.data() + got, length - got, static_cast<off_t>(offset + got));
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) return std::nullopt;
            if (read == 0) break;
            got += static_cast<std::size_t>(read);
        }
        bytes.resize(got);
        return bytes;
    });
}

bool usable_file_name(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

CommandOutcome import_media_cmd(platform::Desktop& desktop, std::string_view source_path) {
    const fs::path source{std::string(source_path)};
    std::error_code error;
    // A name holding NUL names no file; cut at the NUL it would name another one.
    if (source_path.find('\0') != std::string_view::npos || !fs::exists(fs::status(source, error)))
        return command_error("Файл не найден: " + std::string(source_path));
    // A small file can unpack into a picture too large to draw: it is refused before anything is copied.
    if (auto refusal = image_refusal(header_of(source))) return command_error(*refusal);
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    const fs::path folder = *data_dir / "media";
    fs::create_directories(folder, error);
    if (error) return command_error(system_error_text(error));
    const fs::path name = source.filename();
    if (!usable_file_name(name)) return command_error("Некорректное имя файла");

    const Destination destination = choose_destination(folder, name, source);
    if (destination.stored) return Json(destination.path.string());
    // Copied under a hidden name first: a failed copy leaves no half file under the real one, and
    // one cut short by a kill is removed at the next start.
    const fs::path temporary = temporary_sibling(destination.path);
    if (auto copied = copy_held(source, temporary); !copied) {
        ::unlink(temporary.c_str());
        return command_error("Не удалось скопировать: " + copied.error());
    }
    if (::rename(temporary.c_str(), destination.path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        return command_error("Не удалось скопировать: " + system_error_text(failure));
    }
    return Json(destination.path.string());
}

}  // namespace tarvelo
