#include "lib/downloaded_package.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "lib/install_commands.hpp"
#include "support/folder_tree.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

TEST(DownloadedPackages, AreGoneWhenTheirHolderLetsGoAndLeftoversAtTheNextStart) {
    TempFolder temp;
    const auto tmp = temp / "data" / "tmp";
    std::filesystem::create_directories(tmp);
    std::filesystem::path held_path;
    {
        auto held = save_downloaded_package(tmp, "PK");
        ASSERT_TRUE(held) << held.error();
        held_path = held->path();
        EXPECT_EQ(read_file(held_path), "PK");
        // A clean-up while the file is in use leaves it alone.
        remove_stale_downloads(tmp);
        EXPECT_TRUE(std::filesystem::exists(held_path));
    }
    EXPECT_FALSE(std::filesystem::exists(held_path));

    // What killed runs left: removed at start-up, unless a running process still holds it.
    write_file(tmp / "killed.tvpk", "half");
    write_file(tmp / "notes.txt", "not a package");
    write_file(tmp / "held.tvpk", "in use");
    platform::UniqueFd other(::open((tmp / "held.tvpk").c_str(), O_RDONLY));
    ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);
    write_file(temp / "data" / "games" / "quiz" / "1.0.0.bak" / "marker.txt", "backup");
    recover_interrupted_work(temp / "data");
    EXPECT_EQ(folder_tree(temp / "data"), (std::map<std::string, std::string>{{"tmp", "/"},
                                                                              {"tmp/held.tvpk", "in use"},
                                                                              {"tmp/notes.txt", "not a package"},
                                                                              {"games", "/"},
                                                                              {"games/quiz", "/"},
                                                                              {"games/quiz/1.0.0", "/"},
                                                                              {"games/quiz/1.0.0/marker.txt", "backup"}}));
}

}  // namespace
}  // namespace tarvelo
