#include "platform/file_filters.hpp"

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

TEST(FileFilters, ExtensionsMatchInAnyLetterCase) {
    const std::string glob = any_case_extension_glob("mp4");
    for (const char* name : {"clip.mp4", "CLIP.MP4", "clip.Mp4", "a.b.mP4"}) {
        EXPECT_EQ(fnmatch(glob.c_str(), name, 0), 0) << name;
    }
    for (const char* name : {"clip.mp3", "clipmp4", "clip.mp4.part"})
        EXPECT_NE(fnmatch(glob.c_str(), name, 0), 0) << name;
}

TEST(FileFilters, PatternCharactersInAnExtensionMatchOnlyThemselves) {
    const std::string glob = any_case_extension_glob("*");
    EXPECT_EQ(fnmatch(glob.c_str(), "a.*", 0), 0);
    EXPECT_NE(fnmatch(glob.c_str(), "a.txt", 0), 0);
}

}  // namespace
}  // namespace tarvelo::platform
