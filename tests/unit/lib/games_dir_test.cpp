/*
 * Covers how the games folder is found and how one version of a game is chosen from the folders
 * inside it. The first test follows the data path, or the failure to find it, through games_dir.
 * The others check the order of version numbers and then the choice built on it, where names that
 * are not plain versions, files and broken links are passed over.
 */
#include "lib/games/games_dir.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using testing::TempFolder;
using testing::write_file;

TEST(GamesDir, IsCreatedWithItsParentsAndPassesResolverFailuresOn) {
    TempFolder temp;
    const auto data = temp / "a" / "data";
    auto games = games_dir(PathResult(data));
    ASSERT_TRUE(games) << games.error();
    EXPECT_EQ(*games, data / "games");
    EXPECT_TRUE(std::filesystem::is_directory(*games));
    // A second call finds the folder already there and must succeed with the same path.
    EXPECT_EQ(*games_dir(PathResult(data)), *games);
    EXPECT_EQ(games_dir(PathResult(unexpected(std::string("no data folder")))).error(), "no data folder");
    // A plain file occupies the name "games", so the folder can be neither created nor used, and
    // the system's reason is reported.
    write_file(temp / "plain" / "games", "file");
    EXPECT_EQ(games_dir(PathResult(temp / "plain")).error(), "Not a directory");
}

TEST(VersionOrder, ComparesNumbersNotBytes) {
    // The last pair has numbers above the 64-bit maximum, about 1.8 × 10^19, so the parts cannot
    // be compared as machine integers. In "1.0.10" against "1.0.09" the leading zero must not
    // change the value 9.
    const std::pair<const char*, const char*> greater_first[] = {
        {"1.10.0", "1.9.0"},  {"10.0.0", "9.0.0"},
        {"1.0.10", "1.0.9"},  {"2.0.0", "1.99.99"},
        {"0.0.1", "0.0.0"},   {"1.0.0", "01.0.0"},  // equal numbers: byte order decides
        {"1.0.10", "1.0.09"}, {"100000000000000000000.0.0", "99999999999999999999.0.0"},
    };
    for (const auto& [a, b] : greater_first) {
        EXPECT_TRUE(version_is_greater(a, b)) << a << " > " << b;
        // Swapped and equal pairs must give false, which makes this a strict order.
        EXPECT_FALSE(version_is_greater(b, a)) << b << " > " << a;
    }
    EXPECT_FALSE(version_is_greater("1.2.3", "1.2.3"));
}

TEST(NewestVersion, OnlyFoldersNamedAsValidVersionsCount) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> files;
        std::string chosen;  // empty: none
    };
    const Case cases[] = {
        {"numeric order", {"1.9.0", "1.10.0"}, {}, "1.10.0"},
        {"nine and ten", {"9.0.0", "10.0.0"}, {}, "10.0.0"},
        {"staging only", {".tmp-123"}, {}, ""},
        {"plain file", {"1.0.0"}, {"9.9.9"}, "1.0.0"},
        {"dot folder", {"1.0.0", ".2.0.0"}, {}, "1.0.0"},
        {"backup beside", {"1.0.0", "1.0.0.bak"}, {}, "1.0.0"},
        {"backup alone", {"1.0.0.bak"}, {}, ""},
        {"not a version", {"latest", "1.0", "1.0.0-beta"}, {}, ""},
        {"empty", {}, {}, ""},
    };
    for (const auto& c : cases) {
        TempFolder game;
        for (const auto& name : c.folders) std::filesystem::create_directories(game / name);
        for (const auto& name : c.files) write_file(game / name, "x");
        // The result has two layers: the outer one fails when the folder cannot be read, the inner
        // one is empty when it holds no valid version. A folder with nothing usable is therefore
        // not an error.
        auto newest = newest_version_dir(game.path());
        ASSERT_TRUE(newest) << c.what;
        EXPECT_EQ(newest->has_value() ? (*newest)->name : "", c.chosen) << c.what;
        if (newest->has_value()) {
            EXPECT_EQ((*newest)->path, game / c.chosen) << c.what;
        }
    }
}

TEST(NewestVersion, LinksToFoldersCountAndBrokenLinksDoNot) {
    TempFolder game;
    std::filesystem::create_directories(game / "real");
    // The link "3.0.0" has the higher number but no target, so "2.0.0" must win.
    std::filesystem::create_directory_symlink(game / "real", game / "2.0.0");
    std::filesystem::create_directory_symlink(game / "absent", game / "3.0.0");
    EXPECT_EQ((*newest_version_dir(game.path()))->name, "2.0.0");
    // A missing game folder is the outer failure, unlike an empty one.
    EXPECT_FALSE(newest_version_dir(game / "missing"));
}

}  // namespace
}  // namespace tarvelo
