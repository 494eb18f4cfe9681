/*
 * Checks that damaged databases of the web view's storage are moved aside at a start, while sound,
 * empty and unrelated ones stay. The first test builds a storage tree with real SQLite files,
 * overwrites some of them, runs the repair and compares where each file ended up. The second
 * covers the list of repairs kept in the process for the console to ask for.
 */
#include "lib/storage/storage_repair.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/folder_tree.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;
namespace fs = std::filesystem;

// Writes a real table and row, so the file has a valid header and pages for the repair to accept.
void make_database(const fs::path& file) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE items(key TEXT, value BLOB); INSERT INTO items VALUES('a', 'b');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// The file's first page overwritten, as a crash of the disk or a bad sector leaves it.
void garble(const fs::path& file) {
    std::string bytes = read_file(file);
    // At most the first 4096 bytes change, fewer in a shorter file. The pattern starts 3, 10, 17,
    // so the header text by which SQLite knows its files is gone.
    for (std::size_t at = 0; at < std::min<std::size_t>(bytes.size(), 4096); ++at)
        bytes[at] = static_cast<char>(at * 7 + 3);
    write_file(file, bytes);
}

TEST(StorageRepair, DamagedDatabasesAreMovedAsideWithTheirJournalsAndSoundOnesStay) {
    TempFolder temp;
    const fs::path web = temp / "webview";
    const fs::path media = web / "storage" / "o1" / "o1" / "IndexedDB" / "d1" / "IndexedDB.sqlite3";
    const fs::path game = web / "storage" / "o2" / "o2" / "IndexedDB" / "d2" / "IndexedDB.sqlite3";
    const fs::path page = web / "storage" / "o1" / "o1" / "LocalStorage" / "localstorage.sqlite3";
    const fs::path other = web / "storage" / "salt.sqlite3";
    for (const auto& file : {media, game, page, other}) make_database(file);
    garble(media);
    garble(page);
    garble(other);  // not a database of the pages' data: not ours to judge
    // The path is copied before += changes it, so page itself still names the database.
    write_file(fs::path(page) += "-wal", "journal");
    write_file(web / "storage" / "o3" / "o3" / "IndexedDB" / "d3" / "IndexedDB.sqlite3", "");  // empty: a fresh one

    const auto repairs = repair_web_storage(web);
    ASSERT_EQ(repairs.size(), 2u);
    std::map<std::string, fs::path> moved;
    // Keyed by kind, so the order of the repairs does not matter; the count below then proves that
    // both kinds are there.
    for (const auto& repair : repairs) moved[repair.kind] = repair.moved_to;
    ASSERT_EQ(moved.count("media") + moved.count("page"), 2u);
    // The first component below the web folder. Both files must share this one folder and keep
    // their old relative path inside it, so it stays clear where each came from.
    const fs::path aside = moved["media"].lexically_relative(web).begin()->string();
    EXPECT_TRUE(aside.string().starts_with("damaged-")) << aside;
    EXPECT_EQ(moved["media"], web / aside / media.lexically_relative(web));
    EXPECT_EQ(moved["page"], web / aside / page.lexically_relative(web));
    EXPECT_FALSE(fs::exists(media));
    EXPECT_FALSE(fs::exists(page));
    EXPECT_EQ(read_file(fs::path(moved["page"]) += "-wal"), "journal");
    for (const auto& file : {game, other}) EXPECT_TRUE(fs::exists(file)) << file;

    // What was moved aside is not judged again at the next start.
    EXPECT_TRUE(repair_web_storage(web).empty());
}

TEST(StorageRepair, TheConsoleHearsWhatThisStartMovedAside) {
    remember_storage_repairs({{"media", "/data/webview/damaged-1/IndexedDB.sqlite3"}});
    EXPECT_EQ(storage_repairs_cmd().dump(),
              R"([{"kind":"media","movedTo":"/data/webview/damaged-1/IndexedDB.sqlite3"}])");
    // A new list replaces the old one instead of adding to it. It also leaves the shared list
    // empty for tests that follow in the same process.
    remember_storage_repairs({});
    EXPECT_EQ(storage_repairs_cmd().dump(), "[]");
}

}  // namespace
}  // namespace tarvelo
