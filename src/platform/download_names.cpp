/*
 * Turns a page's suggested file name into one plain path component, then claims a free path for it
 * on disk. The length cap and the numbered retries share one rule for where the extension starts,
 * so both change only the stem.
 */
#include "platform/download_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/system_io.hpp"

namespace tarvelo::platform {

namespace {

// Leaves room for a suffix such as " (999)" within the 255 bytes that Linux file systems commonly
// allow.
constexpr std::size_t kMaxNameBytes = 200;
constexpr int kMaxNumber = 999;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // `text[end]` is the first byte dropped; while it continues a character, the cut moves back to
    // that character's start.
    std::size_t end = limit;
    while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
    return std::string(text.substr(0, end));
}

void trim_end(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The extension with its dot, unless the dot starts the name or the extension is implausibly long.
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // The 16 bytes include the dot, which also keeps the subtraction from kMaxNameBytes above
    // zero.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 16) return name.size();
    return dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    const std::size_t cut = suggested.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? suggested : suggested.substr(cut + 1);
    std::string name;
    for (char c : last) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) name += c;
    }
    // Runs after control characters are gone, so a dot behind one is still found as leading. A
    // name of only dots and spaces becomes empty.
    const std::size_t first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    trim_end(name);
    if (name.empty()) return "download";
    if (name.size() <= kMaxNameBytes) return name;
    const std::size_t dot = extension_start(name);
    const std::string extension = name.substr(dot);
    // With ".html" the stem gets 195 bytes. The cut may expose a trailing space, hence the second
    // trim.
    std::string stem = cut_utf8(std::string_view(name).substr(0, dot), kMaxNameBytes - extension.size());
    trim_end(stem);
    return (stem.empty() ? std::string("download") : stem) + extension;
}

// `name` must be a single component, as safe_download_name gives: joining an absolute path would
// discard `folder`.
Expected<std::filesystem::path, std::string> reserve_download_path(const std::filesystem::path& folder,
                                                                   std::string_view name) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return unexpected("папка загрузок недоступна: " + system_error_text(error));
    const std::size_t dot = extension_start(name);
    const std::string stem(name.substr(0, dot));
    const std::string extension(name.substr(dot));
    for (int number = 0; number <= kMaxNumber; ++number) {
        // "a.tar.gz" is retried as "a.tar (1).gz", since only the last dot counts.
        const std::string candidate =
            number == 0 ? std::string(name) : stem + " (" + std::to_string(number) + ")" + extension;
        const std::filesystem::path path = folder / candidate;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other errors end the search.
        if (errno != EEXIST) return unexpected("не удалось создать файл: " + std::string(std::strerror(errno)));
    }
    return unexpected(std::string("в папке загрузок заняты все имена для этого файла"));
}

}  // namespace tarvelo::platform
