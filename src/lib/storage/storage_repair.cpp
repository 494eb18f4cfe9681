/*
 * Walks the web storage folder for SQLite files, runs a quick check on each and renames the
 * damaged ones, with their journals, into one timestamped folder that mirrors their relative
 * paths. The moves are returned to the caller, not remembered here: the list has to be handed to
 * the remembering function before the command can answer it. That remembered list is the only
 * state kept between calls.
 */
#include "lib/storage/storage_repair.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>

namespace tarvelo {

namespace {

namespace fs = std::filesystem;

// Deep enough for every layout the web storage has had, shallow enough for a hostile tree.
constexpr int kDepthLimit = 12;
// Counts each entry visited, folders and unrelated files included; past it the walk stops and the
// databases found so far are still checked.
constexpr std::size_t kEntryLimit = 20000;

// Only `damaged` leads to a move; `unknown` covers failures that say nothing about the content,
// such as a locked file.
enum class Health { sound, damaged, unknown };

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The kind of data a database file holds, judged by where the web storage keeps it; empty for a
// file that is none of the pages' databases.
std::string kind_of(const fs::path& relative) {
    const std::string name = lower(relative.filename().string());
    bool indexed = false, page = name.ends_with(".localstorage");
    for (const auto& part : relative.parent_path()) {
        const std::string folder = lower(part.string());
        indexed = indexed || folder == "indexeddb";
        page = page || folder == "localstorage";
    }
    if (!name.ends_with(".sqlite3") && !name.ends_with(".localstorage")) return {};
    // The indexed folder wins when both match. "IndexedDB/a/b.sqlite3" gives "media",
    // "LocalStorage/b.sqlite3" gives "page", and "b.sqlite3" under neither folder gives nothing.
    if (indexed) return "media";
    if (page) return "page";
    return {};
}

Health check_database(const fs::path& file) {
    sqlite3* db = nullptr;
    // Read-only, so a missing file is not created by the check; the connection stays within this
    // call, so it needs no mutex.
    const int opened = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string verdict;
    int checked = opened;
    if (opened == SQLITE_OK) {
        // The web storage sorts by collations of its own, which this check does not have: any it
        // asks for compares bytes, which is enough to walk every page of the file.
        sqlite3_collation_needed(db, nullptr, [](void*, sqlite3* needing, int encoding, const char* name) {
            sqlite3_create_collation(
                needing, name, encoding, nullptr, [](void*, int a_size, const void* a, int b_size, const void* b) {
                    const int common = std::memcmp(a, b, static_cast<std::size_t>(std::min(a_size, b_size)));
                    // When one value is a prefix of the other, the shorter sorts first: "ab"
                    // against "abc" gives 2 - 3 = -1.
                    return common != 0 ? common : a_size - b_size;
                });
        });
        checked = sqlite3_exec(
            db, "PRAGMA quick_check(1)",
            [](void* out, int columns, char** values, char**) {
                if (columns > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
                return 0;
            },
            &verdict, nullptr);
    }
    // The check reports corruption as a row of text while the call itself succeeds, so any verdict
    // but "ok" has to be turned into an error code here.
    if (opened == SQLITE_OK && checked == SQLITE_OK && verdict != "ok") checked = SQLITE_CORRUPT;
    // Runs after a failed open as well, because SQLite usually hands out a handle even then;
    // closing null does nothing.
    sqlite3_close_v2(db);
    if (checked == SQLITE_OK) return Health::sound;
    // Extended codes carry the primary one in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = checked & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Health::damaged : Health::unknown;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// The whole list is gathered before the first rename, so the repair does not change the tree under
// a running walk.
std::vector<fs::path> database_files(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code error;
    std::size_t seen = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error), end;
    for (; !error && it != end && ++seen <= kEntryLimit; it.increment(error)) {
        // Entries directly under the root have depth 0, so a folder at depth 12 is still seen but
        // not entered.
        if (it.depth() >= kDepthLimit) it.disable_recursion_pending();
        const fs::path relative = it->path().lexically_relative(root);
        // Folders of earlier repairs sit at the top level; entering them would find the same
        // damaged files and move them again.
        if (relative.begin()->string().starts_with("damaged-")) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code type_error;
        // The regular-file test follows links, so links need a test of their own.
        if (it->is_regular_file(type_error) && !it->is_symlink(type_error) && !kind_of(relative).empty()) {
            found.push_back(it->path());
        }
    }
    return found;
}

std::mutex repairs_lock;
std::vector<StorageRepair> remembered;

}  // namespace

std::vector<StorageRepair> repair_web_storage(const fs::path& web_storage) {
    std::vector<StorageRepair> repairs;
    fs::path aside;
    for (const fs::path& file : database_files(web_storage)) {
        if (check_database(file) != Health::damaged) continue;
        // Named at the first damaged file and shared by the rest of the run; a run that finds no
        // damage creates no folder.
        if (aside.empty()) aside = web_storage / ("damaged-" + utc_stamp());
        const fs::path relative = file.lexically_relative(web_storage);
        const fs::path target = aside / relative;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (error) continue;
        fs::rename(file, target, error);
        if (error) continue;
        // SQLite finds journals by the database's name, so one left behind would be taken for part
        // of the fresh database created there.
        for (const char* journal : {"-wal", "-shm", "-journal"}) {
            std::error_code ignored;
            fs::path from = file, to = target;
            from += journal;
            to += journal;
            if (fs::exists(fs::symlink_status(from, ignored))) fs::rename(from, to, ignored);
        }
        repairs.push_back({kind_of(relative), target});
    }
    return repairs;
}

void remember_storage_repairs(std::vector<StorageRepair> repairs) {
    std::lock_guard hold(repairs_lock);
    remembered = std::move(repairs);
}

Json storage_repairs_cmd() {
    std::lock_guard hold(repairs_lock);
    Json list = Json::array();
    for (const auto& repair : remembered)
        list.push_back({{"kind", repair.kind}, {"movedTo", repair.moved_to.string()}});
    return list;
}

}  // namespace tarvelo
