/*
 * Checks the two ways of holding a whole file's bytes, mapped or read into memory, against one
 * contract: same content, same limit, same errors.
 */
#include <gtest/gtest.h>

#include "install/folder_ops.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::install {
namespace {

using namespace tarvelo::testing;

// Pages given back come again from the file: a mapped package reads the same after every release,
// and a package read into memory keeps its bytes whatever is released.
TEST(FileBytes, ReleasedBytesReadTheSameAndTheTwoFormsRefuseAlike) {
    TempFolder temp;
    // Five pages of 4096 bytes and a partial one. The pattern repeats every 251 bytes, which
    // doesn't divide 4096, so a page restored from the wrong place would show.
    std::string content(5 * 4096 + 123, '\0');
    for (std::size_t at = 0; at < content.size(); ++at) content[at] = static_cast<char>(at * 31 % 251);
    const auto path = temp.path() / "package.tvpk";
    write_file(path, content);

    for (const bool mapped : {true, false}) {
        auto bytes = mapped ? map_whole_file(path, content.size()) : read_whole_file(path, content.size());
        ASSERT_TRUE(bytes) << bytes.error();
        const std::string_view view = bytes->view();
        ASSERT_EQ(view, content);
        // This range starts and ends inside a page. Neither overlapping releases nor a view from
        // outside the file may disturb the bytes.
        bytes->release(view.substr(100, 3 * 4096));
        bytes->release(view);
        bytes->release(std::string_view("not in the file"));
        EXPECT_EQ(bytes->view(), content) << mapped;
        FileBytes moved = std::move(*bytes);
        EXPECT_EQ(moved.view(), content) << mapped;
    }

    // The limit is inclusive: the full size passed above, and a limit one byte lower is refused.
    const struct {
        std::filesystem::path path;
        std::size_t limit;
        std::string error;
    } refusals[] = {
        {path, content.size() - 1, "файл больше допустимых"},
        {temp.path(), 1 << 20, "Is a directory"},
        {temp.path() / "absent", 1 << 20, "No such file or directory"},
    };
    for (const auto& refusal : refusals) {
        for (const bool mapped : {true, false}) {
            auto bytes =
                mapped ? map_whole_file(refusal.path, refusal.limit) : read_whole_file(refusal.path, refusal.limit);
            ASSERT_FALSE(bytes) << refusal.path;
            EXPECT_TRUE(bytes.error().starts_with(refusal.error)) << bytes.error();
        }
    }
    // mmap rejects a length of zero, so an empty file is a case of its own and must still open.
    write_file(temp.path() / "empty", "");
    auto empty = map_whole_file(temp.path() / "empty", 10);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->view().empty());
}

}  // namespace
}  // namespace tarvelo::install
