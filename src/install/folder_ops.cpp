#include "install/folder_ops.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lib/unicode_text.hpp"

namespace tarvelo::install {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A package of hundreds of megabytes is read into fresh memory; with huge pages the kernel maps it
// in 2 MiB steps instead of 4 KiB ones, which takes most of the cost out of the first touch.
void prefer_huge_pages(char* data, std::size_t size) {
    constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::error_code last_error() { return {errno, std::system_category()}; }

std::error_code write_whole_file(const std::filesystem::path& path, std::string_view data) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return last_error();
    while (!data.empty()) {
        const ssize_t written = ::write(file.get(), data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

const FolderOps& real_folder_ops() {
    static const FolderOps ops{
        [](const std::filesystem::path& path) {
            std::error_code error;
            std::filesystem::remove_all(path, error);
            return error;
        },
        [](const std::filesystem::path& path) {
            std::error_code error;
            std::filesystem::create_directories(path, error);
            return error;
        },
        write_whole_file,
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            std::error_code error;
            std::filesystem::rename(from, to, error);
            return error;
        },
    };
    return ops;
}

Expected<FileBytes, std::string> read_whole_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return unexpected(last_error().message());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return unexpected(last_error().message());
    if (S_ISDIR(info.st_mode)) return unexpected(std::error_code(EISDIR, std::system_category()).message());
    // One byte more than the size notices a file that grew while it was read.
    std::size_t capacity = (S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    prefer_huge_pages(data.get(), capacity);
    std::size_t filled = 0;
    while (true) {
        if (filled == capacity) {
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), filled);
            data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t got = ::read(file.get(), data.get() + filled, capacity - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return unexpected(last_error().message());
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return FileBytes(std::move(data), filled);
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace tarvelo::install
