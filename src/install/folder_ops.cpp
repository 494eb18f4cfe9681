#include "install/folder_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return unexpected(last_error().message());
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return unexpected(last_error().message());
    if (S_ISDIR(info.st_mode)) return unexpected(std::error_code(EISDIR, std::system_category()).message());
    std::string data;
    // One byte more than the size notices a file that grew while it was read.
    data.resize((S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == data.size()) data.resize(data.size() * 2);
        const ssize_t got = ::read(file.get(), data.data() + filled, data.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return unexpected(last_error().message());
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    data.resize(filled);
    return data;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace tarvelo::install
