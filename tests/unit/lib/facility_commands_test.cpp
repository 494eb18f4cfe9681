/*
 * Checks calls that rest on the desktop's own facilities: the open dialog, reading a file and the
 * restart. The fake desktop records what it was asked for, and the test answers in its place or
 * compares the record. File reading is tried with real files on both sides of the data folder's
 * border.
 */
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

TEST(Facilities, TheOpenDialogAnswersThePickedPathsAsAList) {
    FakeDesktop desktop;
    auto reply = start_call(desktop, "dialog_open",
                            R"({"multiple":false,"filters":[{"name":"Tarvelo Game Package","extensions":["tvpk"]},)"
                            R"({"name":"Музыка","extensions":["mp3","flac"]}]})");
    desktop.drain();
    ASSERT_EQ(desktop.open_dialogs.size(), 1u);
    const auto& options = desktop.open_dialogs[0].options;
    EXPECT_FALSE(options.multiple);
    ASSERT_EQ(options.filters.size(), 2u);
    EXPECT_EQ(options.filters[1].name, "Музыка");
    EXPECT_EQ(options.filters[1].extensions, (std::vector<std::string>{"mp3", "flac"}));
    // One picked path still comes back as a list, so the page reads single and multiple choices
    // alike.
    desktop.open_dialogs[0].answer(std::optional(std::vector<std::filesystem::path>{"/home/u/игра.tvpk"}));
    EXPECT_EQ(reply->value, R"(["/home/u/игра.tvpk"])");
}

TEST(Facilities, FilesAreReadOnlyFromTheDataFolder) {
    TempFolder folder;
    FakeDesktop desktop;
    desktop.data_folder = folder.path() / "data";
    const auto inside = folder.write("data/media/cover.png", std::string("\x89PNG\0", 5));
    const auto outside = folder.write("Documents/notes.txt", "private");

    auto read = [&](const std::filesystem::path& path) {
        return call(desktop, "fs_read_file", Json{{"path", path.string()}}.dump());
    };
    EXPECT_EQ(read(inside).value, Json(base64_encode(std::string("\x89PNG\0", 5))).dump());
    EXPECT_EQ(read(outside).error, "Доступ к файлу запрещён: " + outside.string());
    // The path starts with the data folder but leads out of it, so comparing the text of the
    // prefix would not be enough. The error repeats the path as it was given, dots included.
    EXPECT_EQ(read(desktop.data_folder / ".." / "Documents" / "notes.txt").error,
              "Доступ к файлу запрещён: " + (desktop.data_folder / ".." / "Documents" / "notes.txt").string());
    // Being inside the data folder is not enough either: the browser's files there are refused
    // too.
    const auto cookies = folder.write("data/browser/Cookies", "session=1");
    EXPECT_EQ(read(cookies).error, "Доступ к файлу запрещён: " + cookies.string());
    // A missing file in an allowed place gets its own message, not the refusal.
    EXPECT_EQ(read(desktop.data_folder / "media" / "gone.png").error,
              "Файл не найден: " + (desktop.data_folder / "media" / "gone.png").string());
}

TEST(Facilities, RestartIsAskedOfTheDesktop) {
    FakeDesktop desktop;
    EXPECT_EQ(call(desktop, "process_restart", "{}").value, "null");
    EXPECT_EQ(desktop.calls, std::vector<std::string>{"restart"});
}

}  // namespace
}  // namespace tarvelo
