/*
 * Provides the two bodies an answer can be read from, an open file and a string in memory, behind
 * one interface. Both fix their size at construction and cut each read to it, and neither keeps a
 * read position, so a caller passes the offset every time and stops at 0 or a failure.
 */
#include "platform/body_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvelo::platform {

namespace {

class FileBody final : public BodySource {
public:
    FileBody(UniqueFd file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::ptrdiff_t read_at(std::uint64_t offset, char* out, std::size_t length) const override {
        if (offset >= size_) return 0;
        // For a size of 100, a request for 64 bytes at offset 80 becomes 20, so a file that has
        // grown since never yields more than was announced.
        length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - offset));
        while (true) {
            const ssize_t got = ::pread(file_.get(), out, length, static_cast<off_t>(offset));
            // A signal arrived before any data was read, so the same read is tried again.
            if (got < 0 && errno == EINTR) continue;
            // A file that shrank under us can no longer fill the length already announced.
            return got <= 0 ? -1 : got;
        }
    }

private:
    UniqueFd file_;
    std::uint64_t size_;
};

class BytesBody final : public BodySource {
public:
    explicit BytesBody(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::ptrdiff_t read_at(std::uint64_t offset, char* out, std::size_t length) const override {
        if (offset >= bytes_.size()) return 0;
        length = std::min<std::size_t>(length, bytes_.size() - offset);
        std::memcpy(out, bytes_.data() + offset, length);
        return static_cast<std::ptrdiff_t>(length);
    }

private:
    std::string bytes_;
};

}  // namespace

std::shared_ptr<const BodySource> file_body(UniqueFd file, std::uint64_t size) {
    return std::make_shared<FileBody>(std::move(file), size);
}

std::shared_ptr<const BodySource> bytes_body(std::string bytes) {
    return std::make_shared<BytesBody>(std::move(bytes));
}

}  // namespace tarvelo::platform
