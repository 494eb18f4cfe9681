/*
 * Checks the rule that protects work in progress: a file or folder created under a claim outlives
 * remove_unless_claimed for as long as the claim is held, and is removed like any leftover once it
 * ends. Creating under a claim must also leave an existing name untouched.
 */
#include "base/work_claim.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/system_io.hpp"
#include "support/folder_tree.hpp"
#include "support/held_path.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;
namespace fs = std::filesystem;

TEST(WorkClaim, WorkInProgressStaysAndWhatNoOneHoldsGoes) {
    TempFolder temp;
    auto file = create_claimed_file(temp / "download.part");
    auto folder = create_claimed_folder(temp / ".tmp-1");
    ASSERT_TRUE(file && folder);
    ASSERT_TRUE(write_all(file->fd(), "half"));
    write_file(temp / ".tmp-1" / "entry.txt", "x");
    // The hold follows the folder through the rename that puts it in place.
    fs::rename(temp / ".tmp-1", temp / ".tmp-renamed");
    write_file(temp / "orphan" / "entry.txt", "left by a killed run");
    write_file(temp / "orphan.part", "left by a killed run");
    fs::create_symlink(temp / "orphan", temp / "link");

    // The answer tells whether the path is gone, so "missing" counts as removed. The folder is
    // looked up by its new name, because its claim was made under the old one.
    for (const char* name : {"download.part", ".tmp-renamed", "orphan", "orphan.part", "link", "missing"}) {
        const bool held = std::string_view(name) == "download.part" || std::string_view(name) == ".tmp-renamed";
        EXPECT_EQ(remove_unless_claimed(temp / name), !held) << name;
    }
    EXPECT_TRUE(fs::exists(temp / ".tmp-renamed" / "entry.txt"));
    EXPECT_EQ(read_file(temp / "download.part"), "half");
    // The link's target has already been removed, so a plain exists would say false even if the
    // link were still there; symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "link")));

    // Ending the holder (as a kill does) makes them leftovers.
    file->release();
    *folder = WorkClaim();
    // The two claims ended in different ways, one by release and one by being overwritten with an
    // empty claim.
    EXPECT_TRUE(remove_unless_claimed(temp / "download.part"));
    EXPECT_TRUE(remove_unless_claimed(temp / ".tmp-renamed"));
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(WorkClaim, ACreatorNeverTakesANameThatExistsOrThatAnotherCopyHolds) {
    TempFolder temp;
    write_file(temp / "taken", "another's");
    auto held = hold_as_another_copy(temp / "taken");
    ASSERT_TRUE(held);
    auto file = create_claimed_file(temp / "taken");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), std::errc::file_exists);
    // The missing parent is reported and not created.
    auto folder = create_claimed_folder(temp / "no-such-parent" / "x");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(remove_unless_claimed(temp / "taken"));
    EXPECT_EQ(read_file(temp / "taken"), "another's");
}

}  // namespace
}  // namespace tarvelo
