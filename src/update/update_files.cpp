/*
 * Swaps a program's files for those packed in an archive, and puts the former ones back when the
 * swap is cut short. install_update first clears leftovers through recover_update, then unpacks
 * into `new` inside the working folder and writes a marker listing the file names. After that it
 * links each installed file into `old` and renames the new one over it. The folder is the only
 * state shared between runs: the marker says a swap may be under way, and a name's presence in
 * `old` and `new` says how far it got.
 */
#include "update/update_files.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include "base/system_io.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo::update {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "swapping";

// libarchive turns a pax archive's UTF-8 names into the thread's character set and refuses the
// entry when that fails, which in the C locale (LANG=C, or a program that never set one) it does
// for every non-ASCII name. The reader therefore runs in a UTF-8 locale of its own thread.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (utf8_) previous_ = ::uselocale(utf8_);
    }
    ~Utf8ThreadLocale() {
        // The thread must leave utf8_ before it is freed. If newlocale gave null, nothing was
        // switched and nothing needs restoring.
        if (!utf8_) return;
        ::uselocale(previous_);
        ::freelocale(utf8_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = nullptr;
};

struct ArchiveFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string system_text(int error) { return system_error_text(error); }

std::error_code step(const FailurePoint& fail, std::string_view name, std::string_view item = {}) {
    return fail ? fail(name, item) : std::error_code{};
}

// Names taken from the archive's root: plain file names, never hidden ones (the working folder
// lives among them) nor anything a path could be made of.
bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.size() > 255) return false;
    for (unsigned char c : name) {
        // Control characters include the newline, which must stay out because the marker stores
        // one name per line.
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

// An entry's name as an error text may show it: valid UTF-8, no control characters, bounded.
std::string shown_name(std::string_view name) {
    std::string shown;
    for (char c : lossy_utf8(name.substr(0, 200))) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? std::string("\uFFFD") : std::string(1, c);
    }
    return shown;
}

// Answers 0 or the errno of the call that failed. That errno is copied into the result before the
// Fd closes, so close cannot overwrite it.
int sync_path(const fs::path& path, int flags) {
    Fd fd(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int sync_folder(const fs::path& path) { return sync_path(path, O_DIRECTORY); }

// Streams the current entry into a new file and syncs it. `total` runs on across entries, so the
// limit holds for the whole archive. A failure can leave a partial file, which install_update
// removes with the working folder.
Expected<void, std::string> write_entry(archive* reader, const fs::path& target, mode_t mode, std::uint64_t& total,
                                        const FailurePoint& fail) {
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (out.get() < 0) return unexpected("Не удалось записать файл обновления: " + system_text(errno));
    char buffer[1 << 16];
    for (;;) {
        const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer);
        if (got < 0)
            return unexpected("Архив обновления повреждён: " + std::string(archive_error_string(reader) ?: ""));
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // Counts bytes actually unpacked, not a size the archive declares, and stops before the
        // piece that passes the limit is written.
        if (total > kUnpackedLimit) return unexpected(std::string("Обновление слишком большое"));
        for (la_ssize_t done = 0; done < got;) {
            const ssize_t wrote = ::write(out.get(), buffer + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) return unexpected("Не удалось записать файл обновления: " + system_text(errno));
            done += wrote;
        }
    }
    if (auto injected = step(fail, "write", target.filename().string())) {
        return unexpected("Не удалось записать файл обновления: " + system_error_text(injected));
    }
    if (::fsync(out.get()) != 0) return unexpected("Не удалось записать файл обновления: " + system_text(errno));
    return {};
}

fs::path work_folder(const fs::path& installed_dir) { return installed_dir / std::string(kWorkFolder); }

// Names are tested again on reading, so that no line can lead undo_swap out of the installed
// folder. An unreadable marker gives an empty list.
std::vector<std::string> read_marker(const fs::path& marker) {
    std::ifstream in(marker);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (is_plain_file_name(line)) names.push_back(line);
    }
    return names;
}

Expected<void, std::string> write_marker(const fs::path& work, const std::vector<std::string>& names,
                                         const FailurePoint& fail) {
    // Written under another name and then renamed, so that a marker under its real name is
    // complete. The file is synced before the rename and the folder after it, which puts the list
    // on disk before install_update touches an installed file.
    const fs::path temporary = work / "swapping.tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& name : names) out << name << '\n';
        out.flush();
        if (!out) return unexpected(std::string("Не удалось подготовить замену файлов программы"));
    }
    if (sync_path(temporary, 0) != 0 || step(fail, "marker") ||
        ::rename(temporary.c_str(), (work / std::string(kMarker)).c_str()) != 0 || sync_folder(work) != 0) {
        return unexpected(std::string("Не удалось подготовить замену файлов программы"));
    }
    return {};
}

// Puts back what the swap had replaced, name by name; see recover_update for the states.
void undo_swap(const fs::path& installed_dir, const fs::path& work, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const fs::path old_copy = work / "old" / name;
        const fs::path fresh = work / "new" / name;
        std::error_code ignored;
        // Take files a, b and c, with b new to the program and the swap stopped after b. old/a
        // exists, so a is renamed back. b is in neither folder, so it replaced nothing and is
        // unlinked. c still lies in `new` without an old copy, so it is left alone. A name linked
        // into `old` but not yet swapped is one file under two names, and rename then changes
        // nothing.
        if (fs::exists(fs::symlink_status(old_copy, ignored))) {
            ::rename(old_copy.c_str(), (installed_dir / name).c_str());
        } else if (!fs::exists(fs::symlink_status(fresh, ignored))) {
            ::unlink((installed_dir / name).c_str());
        }
    }
    sync_folder(installed_dir);
}

}  // namespace

Expected<std::vector<std::string>, std::string> unpack_update_archive(const fs::path& archive_path,
                                                                      const fs::path& into, const FailurePoint& fail) {
    std::error_code size_error;
    const auto archive_size = fs::file_size(archive_path, size_error);
    if (size_error) return unexpected("Не удалось открыть файл обновления: " + system_error_text(size_error));
    if (archive_size > kUpdateArchiveLimit) return unexpected(std::string("Обновление слишком большое"));

    // Declared before the reader: libarchive picks its character set up while reading and must
    // be done with it before the locale goes back.
    const Utf8ThreadLocale utf8_names;
    ArchivePtr reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) {
        return unexpected("Архив обновления не читается: " + std::string(archive_error_string(reader.get()) ?: ""));
    }
    // Made only once the archive has opened, so a file that cannot be opened leaves no folder
    // behind.
    if (::mkdir(into.c_str(), 0700) != 0) return unexpected("Не удалось распаковать обновление: " + system_text(errno));

    std::vector<std::string> names;
    std::set<std::string> seen;
    std::uint64_t total = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            return unexpected("Архив обновления повреждён: " + std::string(archive_error_string(reader.get()) ?: ""));
        }
        // The view points into memory of the entry, which the next header replaces, so `seen` and
        // `names` keep copies.
        std::string_view name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        if (name.starts_with("./")) name.remove_prefix(2);
        const auto type = archive_entry_filetype(entry);
        // The root folder itself, as `tar -C dir .` writes it.
        if (type == AE_IFDIR && (name.empty() || name == "." || name == "/")) continue;
        // Symbolic links and subfolders fail the type test. Since one "./" was stripped above,
        // "./a" after "a" is a duplicate, while "././a" still starts with a dot and is refused.
        if (type != AE_IFREG || !is_plain_file_name(name) || !seen.insert(std::string(name)).second) {
            return unexpected("Недопустимая запись в архиве обновления: " + shown_name(name));
        }
        if (names.size() == kEntryLimit) return unexpected(std::string("В архиве обновления слишком много файлов"));
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
        if (auto written = write_entry(reader.get(), into / std::string(name), mode, total, fail); !written) {
            return unexpected(written.error());
        }
        names.emplace_back(name);
    }
    if (names.empty()) return unexpected(std::string("Архив обновления пуст"));
    if (sync_folder(into) != 0) return unexpected("Не удалось распаковать обновление: " + system_text(errno));
    return names;
}

Expected<void, std::string> install_update(const fs::path& archive, const fs::path& installed_dir,
                                           const FailurePoint& fail) {
    recover_update(installed_dir);
    const fs::path work = work_folder(installed_dir);
    // The folder lies inside installed_dir because hard links and renames do not work across
    // filesystems. mkdir also fails if recover_update could not remove an older folder, so a swap
    // never starts among leftovers.
    int made = step(fail, "prepare").value();
    if (made == 0 && ::mkdir(work.c_str(), 0700) != 0) made = errno;
    if (made != 0) {
        return unexpected("Не удалось установить обновление в «" + installed_dir.string() + "»: " + system_text(made));
    }
    // Deletes the old copies along with everything else in the folder, so once swapping has begun
    // it may run only after undo_swap.
    const auto fail_cleanly = [&](std::string text) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return unexpected(std::move(text));
    };

    auto names = unpack_update_archive(archive, work / "new", fail);
    if (!names) return fail_cleanly(names.error());
    for (const auto& name : *names) {
        struct stat info {};
        if (::lstat((installed_dir / name).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return fail_cleanly("Обновление заменило бы не файл: " + name);
        }
    }
    if (::mkdir((work / "old").c_str(), 0700) != 0) {
        return fail_cleanly("Не удалось подготовить замену файлов программы: " + system_text(errno));
    }
    if (auto marked = write_marker(work, *names, fail); !marked) return fail_cleanly(marked.error());

    for (const auto& name : *names) {
        const fs::path installed = installed_dir / name;
        int error = 0;
        // The hard link keeps the old file while its installed name stays in place, and the rename
        // then replaces that name in one step. ENOENT means the update adds this file; it gets no
        // old copy, which undo_swap reads as a file to delete.
        if (::link(installed.c_str(), (work / "old" / name).c_str()) != 0 && errno != ENOENT) error = errno;
        if (auto injected = step(fail, "swap", name)) error = injected.value();
        if (error == 0 && ::rename((work / "new" / name).c_str(), installed.c_str()) != 0) error = errno;
        if (error != 0) {
            undo_swap(installed_dir, work, *names);
            return fail_cleanly("Не удалось заменить файл программы «" + name + "»: " + system_text(error));
        }
    }
    sync_folder(installed_dir);
    // Tests end the process here (by throwing from the hook) to try a kill after the swap.
    (void)step(fail, "finish");
    // With the marker gone the new files stand; what remains is only clean-up.
    ::unlink((work / std::string(kMarker)).c_str());
    // Syncs the marker's removal before the copies go. A marker that outlived both copies of a
    // name would make recover_update take the installed file for an added one and delete it.
    sync_folder(work);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return {};
}

void recover_update(const fs::path& installed_dir) {
    const fs::path work = work_folder(installed_dir);
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(work, ignored))) return;
    const fs::path marker = work / std::string(kMarker);
    // Without a marker no swap is open: unpacking stopped early or the swap had finished, so only
    // the folder goes. With one, the marker is deleted ahead of the folder, for the undo relies on
    // copies that the removal destroys.
    if (fs::exists(fs::symlink_status(marker, ignored))) {
        undo_swap(installed_dir, work, read_marker(marker));
        ::unlink(marker.c_str());
    }
    fs::remove_all(work, ignored);
}

}  // namespace tarvelo::update
