#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "lib/expected.hpp"

namespace tarvelo::install {

// The file system steps that the installer takes, each answering an error code. Tests replace
// single steps to make them fail; the program uses the real ones.
struct FolderOps {
    std::function<std::error_code(const std::filesystem::path&)> remove_all;
    std::function<std::error_code(const std::filesystem::path&)> create_directories;
    std::function<std::error_code(const std::filesystem::path&, std::string_view)> write_file;
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> rename;
};

const FolderOps& real_folder_ops();

// A whole file's bytes in one block that is never zero-filled first, since a package can be half a
// gigabyte.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(std::unique_ptr<char[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// The whole file, or the system's description of why it could not be read.
Expected<FileBytes, std::string> read_whole_file(const std::filesystem::path& path);

// The path as text, every part that is not valid UTF-8 shown as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tarvelo::install
