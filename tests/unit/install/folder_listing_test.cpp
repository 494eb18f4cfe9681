/*
 * Checks folder listing at two levels: the reading loop alone, fed a scripted list of answers in
 * place of the system, and then the full listing on real folders in a temporary directory. The
 * scripted part compares both the names kept and the number of reads made, so it shows what is
 * skipped and also when reading stops.
 */
#include <gtest/gtest.h>

#include "install/folder_ops.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::install {
namespace {

using Kind = FolderStep::Kind;

TEST(FolderListing, AnEntryThatFailsToReadIsSkippedAndTheListingGoesOn) {
    const FolderStep a{Kind::entry, "a"}, b{Kind::entry, "b"}, dot{Kind::entry, "."}, dots{Kind::entry, ".."};
    const FolderStep failed{Kind::failed, {}}, end{Kind::end, {}};
    struct Case {
        const char* what;
        std::vector<FolderStep> steps;  // what the system answers, one read after another
        std::vector<std::string> names;
        std::size_t reads;
    };
    // The eighth failure in a row ends the reading: seven between "a" and "b" still give 1 + 7 + 1
    // + 1 = 10 reads, while a hundred are cut off after 8. The "." and ".." entries cost a read
    // each but give no name.
    const Case cases[] = {
        {"a clean folder", {dot, a, dots, b, end}, {"a", "b"}, 5},
        {"a failure between entries", {a, failed, b, end}, {"a", "b"}, 4},
        {"failures first", {failed, failed, a, end}, {"a"}, 4},
        {"seven failures in a row are still passed over",
         {a, failed, failed, failed, failed, failed, failed, failed, b, end},
         {"a", "b"},
         10},
        {"a folder that keeps failing is given up", std::vector<FolderStep>(100, failed), {}, 8},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        const auto names = read_folder_names([&] { return at < c.steps.size() ? c.steps[at++] : end; });
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(at, c.reads) << c.what;
    }
}

TEST(FolderListing, ListsAFolderOrSaysWhyItCannot) {
    testing::TempFolder temp;
    testing::write_file(temp / "x" / "file", "1");
    std::filesystem::create_directories(temp / "x" / "folder");
    auto listed = list_folder(temp / "x");
    ASSERT_TRUE(listed);
    // The system lists a folder in no fixed order, so the paths are compared as a set.
    std::set<std::filesystem::path> paths(listed->begin(), listed->end());
    EXPECT_EQ(paths, (std::set<std::filesystem::path>{temp / "x" / "file", temp / "x" / "folder"}));
    EXPECT_EQ(list_folder(temp / "absent").error(), "No such file or directory");
    EXPECT_EQ(list_folder(temp / "x" / "file").error(), "Not a directory");
}

}  // namespace
}  // namespace tarvelo::install
