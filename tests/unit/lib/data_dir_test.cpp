/*
 * Checks how the data folder's path is chosen from the two environment values, passed in as plain
 * arguments, and that choosing it does not touch the disk.
 */
#include "lib/storage/data_dir.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(DataDir, FollowsXdgDataHomeAndFallsBackToHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // nullptr: failure
    };
    // An XDG value that is unset, empty or relative is skipped in favour of home, and home must be
    // absolute too, or there is no folder at all.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/app.tarvelo.desktop"},
        {nullptr, "/home/u", "/home/u/.local/share/app.tarvelo.desktop"},
        {"", "/home/u", "/home/u/.local/share/app.tarvelo.desktop"},
        {"relative/dir", "/home/u", "/home/u/.local/share/app.tarvelo.desktop"},
        {nullptr, nullptr, nullptr},
        {nullptr, "relative", nullptr},
    };
    for (const auto& c : cases) {
        auto resolved = resolve_data_dir(c.xdg, c.home);
        if (c.expected) {
            ASSERT_TRUE(resolved) << resolved.error();
            EXPECT_EQ(resolved->string(), c.expected);
        } else {
            EXPECT_FALSE(resolved);
        }
    }
}

TEST(DataDir, ResolvingCreatesNothing) {
    auto base = std::filesystem::temp_directory_path() / "tarvelo-data-dir-test";
    // A folder left by an earlier run would make the final check fail wrongly.
    std::filesystem::remove_all(base);
    auto resolved = resolve_data_dir(base.c_str(), "/home/u");
    ASSERT_TRUE(resolved);
    EXPECT_FALSE(std::filesystem::exists(base));
}

}  // namespace
}  // namespace tarvelo
