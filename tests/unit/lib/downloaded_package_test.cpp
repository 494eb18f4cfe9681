/*
 * Checks that temporary files go at the right moment and no sooner. The first test follows one
 * saved package until its holder is destroyed; the second fills a data folder with the remains of
 * stopped work, runs the recovery and compares the whole tree. In both, a hold on the file is what
 * tells work in progress from leftovers.
 */
#include "lib/games/downloaded_package.hpp"

#include <gtest/gtest.h>

#include "lib/games/install_commands.hpp"
#include "support/folder_tree.hpp"
#include "support/held_path.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

TEST(DownloadedPackages, AreGoneWhenTheirHolderLetsGo) {
    TempFolder temp;
    const auto tmp = temp / "data" / "tmp";
    std::filesystem::create_directories(tmp);
    std::filesystem::path held_path;
    {
        auto held = save_downloaded_package(tmp, "PK");
        ASSERT_TRUE(held) << held.error();
        // The path is copied out because the holder no longer exists after the block, where the
        // file's absence is checked.
        held_path = held->path();
        EXPECT_EQ(read_file(held_path), "PK");
        // A clean-up while the file is in use leaves it alone.
        remove_stale_downloads(tmp);
        EXPECT_TRUE(std::filesystem::exists(held_path));
    }
    EXPECT_FALSE(std::filesystem::exists(held_path));
}

// What killed runs left is removed at the next start, unless a running copy still holds it.
TEST(Leftovers, WhatKilledRunsLeftGoesAtStartUpAndWhatARunningCopyHoldsStays) {
    TempFolder temp;
    const auto data = temp / "data";
    write_file(data / "tmp" / "killed.tvpk", "half");
    write_file(data / "tmp" / "update-1" / "update.tar.gz", "half");
    // In tmp the name does not matter: this file is not held, so it is expected to go, as is the
    // whole update-1 folder.
    write_file(data / "tmp" / "notes.txt", "no one's");
    write_file(data / "tmp" / "held.tvpk", "in use");
    write_file(data / "media" / ".song.mp3.0a1b2c.part", "half of an import");
    write_file(data / "media" / ".clip.mp4.3d4e5f.part", "an import in progress");
    write_file(data / "media" / "song.mp3", "imported");
    write_file(data / "media" / ".hidden", "not a part");
    write_file(data / ".device.json.0a1b2c.part", "half");
    // There is no 1.0.0 beside this backup, so the recovery is expected to rename it back, not
    // delete it.
    write_file(data / "games" / "quiz" / "1.0.0.bak" / "marker.txt", "backup");
    const UniqueFd held[] = {hold_as_another_copy(data / "tmp" / "held.tvpk"),
                             hold_as_another_copy(data / "media" / ".clip.mp4.3d4e5f.part")};
    for (const auto& fd : held) ASSERT_TRUE(fd);
    recover_interrupted_work(data);
    // The tree maps a folder to "/" and a file to its content, so an extra, missing or altered
    // entry fails.
    EXPECT_EQ(folder_tree(data),
              (std::map<std::string, std::string>{{"tmp", "/"},
                                                  {"tmp/held.tvpk", "in use"},
                                                  {"media", "/"},
                                                  {"media/.clip.mp4.3d4e5f.part", "an import in progress"},
                                                  {"media/song.mp3", "imported"},
                                                  {"media/.hidden", "not a part"},
                                                  {"games", "/"},
                                                  {"games/quiz", "/"},
                                                  {"games/quiz/1.0.0", "/"},
                                                  {"games/quiz/1.0.0/marker.txt", "backup"}}));
}

}  // namespace
}  // namespace tarvelo
