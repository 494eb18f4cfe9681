#include <gtest/gtest.h>

#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

class MediaImport : public ::testing::Test {
protected:
    MediaImport() { desktop.data_folder = folder.path() / "data"; }

    PageAnswer import(const std::filesystem::path& source) {
        return call(desktop, "import_media", Json{{"sourcePath", source.string()}}.dump());
    }
    std::string stored(std::string_view name) const { return (desktop.data_folder / "media" / name).string(); }
    std::string reply(std::string_view name) const { return Json(stored(name)).dump(); }

    TempFolder folder;
    FakeDesktop desktop;
};

TEST_F(MediaImport, CopiesIntoTheMediaFolderAndAnswersTheCopysPath) {
    auto source = folder.write("Концерт/песня.mp3", "sound");
    EXPECT_EQ(import(source).value, reply("песня.mp3"));
    EXPECT_EQ(read_file(stored("песня.mp3")), "sound");
    EXPECT_TRUE(desktop.worker.empty());
}

TEST_F(MediaImport, NeverReplacesWhatIsStoredUnderTheSameName) {
    auto first = folder.write("a/clip.mp4", "first");
    auto second = folder.write("b/clip.mp4", "second");
    auto third = folder.write("c/clip.mp4", "third");
    EXPECT_EQ(import(first).value, reply("clip.mp4"));
    EXPECT_EQ(import(second).value, reply("clip (2).mp4"));
    EXPECT_EQ(import(third).value, reply("clip (3).mp4"));
    // The same content again answers where it already is.
    EXPECT_EQ(import(second).value, reply("clip (2).mp4"));
    EXPECT_EQ(import(folder.write("d/clip.mp4", "first")).value, reply("clip.mp4"));
    EXPECT_EQ(read_file(stored("clip.mp4")), "first");
    EXPECT_EQ(read_file(stored("clip (2).mp4")), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop.data_folder / "media"), {}), 3);
}

TEST_F(MediaImport, FailuresNameTheirCause) {
    std::filesystem::create_directories(folder.path() / "a folder");
    struct Case {
        std::string source;
        std::string error_prefix;
    } cases[] = {
        {(folder.path() / "missing.mp4").string(), "Файл не найден: " + (folder.path() / "missing.mp4").string()},
        {"", "Файл не найден: "},
        {(folder.path() / "a folder").string(), "Не удалось скопировать: "},
        {(folder.path() / "a folder" / "..").string(), "Некорректное имя файла"},
        {"/", "Некорректное имя файла"},
    };
    for (const auto& c : cases) {
        auto answer = import(c.source);
        ASSERT_TRUE(answer.error) << c.source;
        EXPECT_EQ(answer.error->rfind(c.error_prefix, 0), 0u) << c.source << " gave " << *answer.error;
    }
    // A failed copy leaves nothing behind, not even its temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop.data_folder / "media"), {}), 0);
}

TEST_F(MediaImport, AnUnresolvableDataFolderGivesItsOwnText) {
    desktop.data_dir_error = "нет папки данных";
    EXPECT_EQ(import(folder.write("x.png", "png")).error, "нет папки данных");
}

}  // namespace
}  // namespace tarvelo
