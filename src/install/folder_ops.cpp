/*
 * Carries out the installer's file system work: it writes, renames, removes and flushes folders,
 * loads a package's bytes and lists a folder's entries. Failures come back as values, an error
 * code from the replaceable steps and a text from the loaders and the listing. Both loaders open
 * the file through the same checks and hand back an object that owns the bytes, either on the heap
 * or as a mapping. Views into those bytes are good only as long as that object lives.
 */
#include "install/folder_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/system_io.hpp"
#include "base/unicode_text.hpp"
#include "base/unique_fd.hpp"

namespace tarvelo::install {

namespace {

// A package of hundreds of megabytes is read into fresh memory; with huge pages the kernel maps it
// in 2 MiB steps instead of 4 KiB ones, which takes most of the cost out of the first touch.
void prefer_huge_pages(char* data, std::size_t size) {
    // The start is rounded up and the end down, so that only whole huge pages inside the buffer
    // are advised. For 8 MiB at address 3 MiB that is 4 MiB to 10 MiB; a buffer holding no whole
    // huge page gets no advice. It is a hint, so the result of the call is not looked at.
    constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Reads errno, so it has to be called right after the step that failed, before another call can
// overwrite it. In a return statement the code is built before the local descriptor closes.
std::error_code last_error() { return {errno, std::system_category()}; }

// Replaces what the file held. A failure can leave it partly written, and success does not mean
// that the data is on the disk: that is the work of the flush step.
std::error_code write_whole_file(const std::filesystem::path& path, std::string_view data) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0 || !write_all(file.get(), data)) return last_error();
    return {};
}

// A link in the last part of the path makes the open fail rather than flushing its target, and
// with `folder` set so does anything that is not a folder.
std::error_code flush_one(const std::filesystem::path& path, bool folder) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0)));
    if (file.get() < 0) return last_error();
    if (::fsync(file.get()) != 0) return last_error();
    return {};
}

// Files first, then each folder after everything inside it, so a folder's entries are final
// when it is flushed.
std::error_code flush_tree(const std::filesystem::path& root) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const auto type = it->symlink_status(error).type();
        if (error) return error;
        // The type is that of the entry itself, so links are passed over here; flush_one would
        // fail on them.
        if (type == std::filesystem::file_type::regular) {
            if (auto failed = flush_one(it->path(), false)) return failed;
        }
    }
    // An iterator that fails also becomes the end iterator, so only this test tells a broken walk
    // from a finished one.
    if (error) return error;
    std::vector<std::filesystem::path> folders{root};
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) folders.push_back(it->path());
    }
    if (error) return error;
    // The walk yields a folder before what is inside it, so going backwards puts children first:
    // root, a, a/b is flushed as a/b, a, root.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        if (auto failed = flush_one(*folder, true)) return failed;
    }
    return {};
}

}  // namespace

// The table is built once, on first use, and lives until the program ends, so callers may keep the
// reference. Removing a path that does not exist and creating folders that already do both count
// as success.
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
        [](const std::filesystem::path& path) -> Expected<WorkClaim, std::error_code> {
            std::error_code error;
            std::filesystem::create_directories(path.parent_path(), error);
            if (error) return unexpected(error);
            return create_claimed_folder(path);
        },
        write_whole_file,
        [](const std::filesystem::path& from, const std::filesystem::path& to) {
            std::error_code error;
            std::filesystem::rename(from, to, error);
            return error;
        },
        flush_tree,
    };
    return ops;
}

// Whole mebibytes are shown as such and the rest in bytes: 3145728 gives "3 МиБ", 1500000 gives
// "1500000 байт".
std::string size_limit_text(std::size_t limit) {
    constexpr std::size_t kMiB = 1024 * 1024;
    if (limit % kMiB == 0) return std::to_string(limit / kMiB) + " МиБ";
    return std::to_string(limit) + " байт";
}

std::error_code flush_folder(const std::filesystem::path& folder) { return flush_one(folder, true); }

namespace {

// The regular file of at most `limit` bytes at `path`, opened without waiting (a pipe with no
// writer cannot hold the caller), with its size; what it is and how large is known before a
// single byte is read or allocated.
Expected<std::pair<UniqueFd, std::size_t>, std::string> open_regular(const std::filesystem::path& path,
                                                                     std::size_t limit) {
    // open() stops at the first NUL, so without this test a name such as "a", NUL, "b" would open
    // the file "a".
    if (path.native().find('\0') != std::string::npos) return unexpected(std::string(kMalformedName));
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return unexpected(system_error_text(last_error()));
    struct stat info {};
    // The open descriptor is examined, not the path, so the file checked is the one read later
    // even if the name is given to another in between.
    if (::fstat(file.get(), &info) != 0) return unexpected(system_error_text(last_error()));
    // Opening a folder for reading succeeds, so it has to be turned away here to get the system's
    // own wording.
    if (S_ISDIR(info.st_mode)) return unexpected(system_error_text(std::error_code(EISDIR, std::system_category())));
    if (!S_ISREG(info.st_mode)) return unexpected(std::string("это не обычный файл"));
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > limit) return unexpected("файл больше допустимых " + size_limit_text(limit));
    return std::pair<UniqueFd, std::size_t>(std::move(file), static_cast<std::size_t>(size));
}

}  // namespace

// Takes over the mapping: `address` and `size` must be those of a live mmap, since the destructor
// unmaps exactly that stretch.
FileBytes FileBytes::mapped(void* address, std::size_t size) {
    FileBytes bytes;
    bytes.map_ = address;
    bytes.size_ = size;
    return bytes;
}

// The source is left with no mapping and size 0; otherwise both destructors would unmap the same
// pages.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::move(other.data_)), map_(std::exchange(other.map_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        // The old mapping goes first, while `size_` still holds its length. The self-assignment
        // test above keeps an object from unmapping its own bytes.
        if (map_) ::munmap(map_, size_);
        data_ = std::move(other.data_);
        map_ = std::exchange(other.map_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() {
    if (map_) ::munmap(map_, size_);
}

void FileBytes::release(std::string_view part) const {
    // Heap bytes have no file behind them, so dropping their pages would lose the contents.
    if (!map_ || part.empty()) return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(part.data());
    // Rounds inwards, since a page at either edge may also hold bytes of a neighbouring part. With
    // 4096-byte pages, 10000 bytes from address 5000 give 8192 to 12288, one page; a part that
    // covers no whole page gives nothing back.
    const auto first = (begin + page - 1) / page * page;
    const auto last = (begin + part.size()) / page * page;
    const auto start = reinterpret_cast<std::uintptr_t>(map_);
    if (first < start || last > start + size_ || last <= first) return;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

Expected<FileBytes, std::string> read_whole_file(const std::filesystem::path& path, std::size_t limit) {
    auto opened = open_regular(path, limit);
    if (!opened) return unexpected(opened.error());
    const UniqueFd& file = opened->first;
    // One byte more than the size notices a file that grew while it was read.
    const std::size_t capacity = opened->second + 1;
    // Plain new[] leaves the block untouched, where std::make_unique would zero it. The huge page
    // advice has to come before the first read touches the memory.
    std::unique_ptr<char[]> data(new char[capacity]);
    prefer_huge_pages(data.get(), capacity);
    std::size_t filled = 0;
    // One read may bring fewer bytes than asked for. A file of 100 bytes has a capacity of 101 and
    // normally ends with 100 filled and a read of 0; a 101st byte means that it grew. A file that
    // became shorter is returned with what was there.
    while (filled < capacity) {
        const ssize_t got = ::read(file.get(), data.get() + filled, capacity - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return unexpected(system_error_text(last_error()));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled == capacity) return unexpected(std::string("файл изменился во время чтения"));
    return FileBytes(std::move(data), filled);
}

Expected<FileBytes, std::string> map_whole_file(const std::filesystem::path& path, std::size_t limit) {
    auto opened = open_regular(path, limit);
    if (!opened) return unexpected(opened.error());
    const std::size_t size = opened->second;
    // mmap refuses a length of 0, so an empty file becomes an empty object without a mapping.
    if (size == 0) return FileBytes();
    // The mapping stays valid after the descriptor closes on return.
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened->first.get(), 0);
    if (address == MAP_FAILED) return unexpected(last_error().message());
    ::madvise(address, size, MADV_SEQUENTIAL);
    return FileBytes::mapped(address, size);
}

std::vector<std::string> read_folder_names(const std::function<FolderStep()>& next) {
    constexpr int kFailuresInARow = 8;
    std::vector<std::string> names;
    for (int failures = 0; failures < kFailuresInARow;) {
        FolderStep step = next();
        if (step.kind == FolderStep::Kind::end) break;
        if (step.kind == FolderStep::Kind::failed) {
            ++failures;
            continue;
        }
        // Only failures in a row count: seven, then an entry, then seven more do not stop the
        // reading, while an eighth in a row does. The limit keeps a folder that fails forever from
        // looping forever.
        failures = 0;
        if (step.name != "." && step.name != "..") names.push_back(std::move(step.name));
    }
    return names;
}

Expected<std::vector<std::filesystem::path>, std::string> list_folder(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return unexpected(system_error_text(last_error()));
    const auto names = read_folder_names([&] {
        // readdir returns null both at the end and on a failure, and leaves errno alone at the
        // end, so errno must be cleared before each call to tell them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry) return FolderStep{FolderStep::Kind::entry, entry->d_name};
        return FolderStep{errno == 0 ? FolderStep::Kind::end : FolderStep::Kind::failed, {}};
    });
    std::vector<std::filesystem::path> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(folder / name);
    return paths;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace tarvelo::install
