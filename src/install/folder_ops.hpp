#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/expected.hpp"
#include "base/work_claim.hpp"

namespace tarvelo::install {

// The file system steps that the installer takes, each answering an error code. Tests replace
// single steps to make them fail; the program uses the real ones.
struct FolderOps {
    std::function<std::error_code(const std::filesystem::path&)> remove_all;
    std::function<std::error_code(const std::filesystem::path&)> create_directories;
    // Makes a new folder (its parents as needed) held by this process while the installation fills it.
    std::function<Expected<WorkClaim, std::error_code>(const std::filesystem::path&)> claim_folder;
    std::function<std::error_code(const std::filesystem::path&, std::string_view)> write_file;
    std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> rename;
    // Flushes a whole tree to the disk, every file and every folder, so that a power cut after
    // the swap cannot leave empty files in the version in use.
    std::function<std::error_code(const std::filesystem::path&)> flush;
};

const FolderOps& real_folder_ops();

// Flushes one folder's own entries (names added, renamed or removed in it), not what they hold.
std::error_code flush_folder(const std::filesystem::path& folder);

// A whole file's bytes in one block that is never zero-filled first, since a package can be half a
// gigabyte: read into memory, or mapped from the file.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(std::unique_ptr<char[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}
    static FileBytes mapped(void* address, std::size_t size);
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    std::string_view view() const { return {map_ ? static_cast<const char*>(map_) : data_.get(), size_}; }
    // Gives the whole pages inside `part` (a stretch of `view()`) back to the system until they
    // are read again; they come back from the file, so only mapped bytes are given back.
    void release(std::string_view part) const;

private:
    std::unique_ptr<char[]> data_;
    void* map_ = nullptr;
    std::size_t size_ = 0;
};

// The description of a path or name that holds a NUL, which no file of the system can have.
inline constexpr std::string_view kMalformedName = "недопустимое имя файла";

// The whole of a regular file of at most `limit` bytes, or a description of why it was not read:
// a name holding NUL, anything but a regular file (a folder, a device, a pipe) and a file over the
// limit are refused before any read; a file that grows while it is read is refused too.
Expected<FileBytes, std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit);

// As `read_whole_file`, mapped rather than read, so that its pages can be given back as they are
// done with. Only for a file that nothing else changes while it is used (a download of ours held
// locked in tmp/): a mapped file cut short under the reader would end the program.
Expected<FileBytes, std::string> map_whole_file(const std::filesystem::path& path, std::size_t limit);

// One step of reading a folder: an entry's name, the end, or a failure to read one entry.
struct FolderStep {
    enum class Kind { entry, end, failed };
    Kind kind;
    std::string name;
};

// The names that `next` reads, "." and ".." aside, in the order read. An entry that fails to read
// is skipped and the reading goes on; a folder that fails again and again is given up after a few
// failures in a row, with what was read by then.
std::vector<std::string> read_folder_names(const std::function<FolderStep()>& next);

// The paths of a folder's entries, each one that the system fails to read skipped; the error is
// the system's description when the folder cannot be opened at all.
Expected<std::vector<std::filesystem::path>, std::string> list_folder(const std::filesystem::path& folder);

// The path as text, every part that is not valid UTF-8 shown as U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tarvelo::install
