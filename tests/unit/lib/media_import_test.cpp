/*
 * Drives the "import_media" command as a page would, with JSON in and JSON out, and checks what
 * ends up in the media folder. A file is copied through a temporary part file and answered with
 * the path of its copy. The tests cover name clashes, repeated content, failures, pictures too
 * large to show, and a copy held half done while a clean-up tries to remove it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "base/system_io.hpp"
#include "base/work_claim.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

class MediaImport : public ::testing::Test {
protected:
    // Only names the folder; the import itself creates it together with "media".
    MediaImport() { desktop.data_folder = folder.path() / "data"; }

    PageAnswer import(const std::filesystem::path& source) {
        return call(desktop, "import_media", Json{{"sourcePath", source.string()}}.dump());
    }
    std::string stored(std::string_view name) const { return (desktop.data_folder / "media" / name).string(); }
    // The answer is compared as JSON text, so the expected path carries quotes and escapes too.
    std::string reply(std::string_view name) const { return Json(stored(name)).dump(); }

    TempFolder folder;
    FakeDesktop desktop;
};

TEST_F(MediaImport, CopiesIntoTheMediaFolderAndAnswersTheCopysPath) {
    auto source = folder.write("Концерт/песня.mp3", "sound");
    EXPECT_EQ(import(source).value, reply("песня.mp3"));
    EXPECT_EQ(read_file(stored("песня.mp3")), "sound");
    // The command must leave no job waiting on the worker.
    EXPECT_TRUE(desktop.worker.empty());
}

// A copy under way is held: another copy's start-up clean-up passes over its part file, and the
// import ends whole.
TEST_F(MediaImport, ACopyUnderWayIsHeldAgainstACleanUp) {
    const auto source = folder / "live.mp3";
    // A pipe lets the test stop the copy midway: the import reads the first half and then waits
    // for more as long as the write end stays open.
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    UniqueFd writer(::open(source.c_str(), O_RDWR | O_CLOEXEC));  // never blocks on a pipe
    ASSERT_TRUE(writer && write_all(writer.get(), "first half, "));
    PageAnswer answer;
    // The thread fills answer by reference, so it may be read only after the join.
    std::thread importing([&] { answer = import(source); });
    const auto media = desktop.data_folder / "media";
    std::filesystem::path part;
    // Waits for a file with bytes in it, which shows that the copy has begun. The media folder may
    // not exist yet; the error code keeps that from throwing, and the loop tries again.
    while (part.empty()) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(media, error), end; !error && it != end; it.increment(error)) {
            if (std::filesystem::file_size(it->path(), error) > 0) part = it->path();
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(part.filename().string().starts_with(".live.mp3.")) << part;
    EXPECT_FALSE(remove_unless_claimed(part));
    ASSERT_TRUE(write_all(writer.get(), "second half"));
    // Closing the only write end gives the import its end of file. Without it the join would wait
    // for ever.
    writer.reset();
    importing.join();
    EXPECT_EQ(answer.value, reply("live.mp3"));
    EXPECT_EQ(read_file(stored("live.mp3")), "first half, second half");
}

TEST_F(MediaImport, NeverReplacesWhatIsStoredUnderTheSameName) {
    auto first = folder.write("a/clip.mp4", "first");
    auto second = folder.write("b/clip.mp4", "second");
    auto third = folder.write("c/clip.mp4", "third");
    EXPECT_EQ(import(first).value, reply("clip.mp4"));
    // The number goes before the extension, so the copy keeps its file type.
    EXPECT_EQ(import(second).value, reply("clip (2).mp4"));
    EXPECT_EQ(import(third).value, reply("clip (3).mp4"));
    // The same content again answers where it already is.
    EXPECT_EQ(import(second).value, reply("clip (2).mp4"));
    // This source has a new path but the content of the first, so it is the content that finds the
    // stored copy.
    EXPECT_EQ(import(folder.write("d/clip.mp4", "first")).value, reply("clip.mp4"));
    EXPECT_EQ(read_file(stored("clip.mp4")), "first");
    EXPECT_EQ(read_file(stored("clip (2).mp4")), "second");
    // Five imports leave three files, one for each different content.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop.data_folder / "media"), {}), 3);
}

TEST_F(MediaImport, FailuresNameTheirCause) {
    std::filesystem::create_directories(folder.path() / "a folder");
    // Only the beginning of the message is compared, since a system reason may follow it. The last
    // two sources exist, but their final name is ".." or empty and cannot name a copy.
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
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(answer.error->rfind(c.error_prefix, 0), 0u) << c.source << " gave " << *answer.error;
    }
    // A failed copy leaves nothing behind, not even its temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop.data_folder / "media"), {}), 0);
}

// Builds the first 33 bytes of a PNG: the signature, the IHDR length and name, the two sizes, five
// settings and a checksum left at zero. The explicit lengths 16 and 9 are needed because a plain
// literal would end at its first NUL.
std::string png_header(std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (std::uint32_t value : {width, height}) {
        // Sizes are written with the highest byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes + std::string("\x08\x02\0\0\0\0\0\0\0", 9);
}

// The content decides, not the name; a picture within the limit and anything else are copied as ever.
TEST_F(MediaImport, RefusesAPictureTooLargeToDrawBeforeCopyingIt) {
    const std::string too_large =
        "Изображение 20000 × 20000 пикселей (400 Мп) слишком большое для показа — допустимо не больше 100 Мп";
    // 20000 × 20000 is 400 million pixels, over the limit; 10000 × 10000 is exactly 100 million
    // and still allowed. Cut to 20 bytes, the header keeps its width but loses its height, so it
    // counts as damaged.
    const struct Case {
        std::string name;
        std::string content;
        std::optional<std::string> error;
    } cases[] = {
        {"huge.png", png_header(20000, 20000), too_large},
        {"huge.mp4", png_header(20000, 20000), too_large},
        {"broken.png", png_header(20000, 20000).substr(0, 20),
         "Изображение повреждено: не удалось прочитать его размер"},
        {"limit.png", png_header(10000, 10000), std::nullopt},
        {"song.mp3", "ID3\x04" + std::string(64, '\0'), std::nullopt},
    };
    for (const Case& c : cases) {
        const PageAnswer answer = import(folder.write("in/" + c.name, c.content));
        EXPECT_EQ(answer.error, c.error) << c.name;
        // A refused picture must not be stored at all, and an accepted file must be there under
        // its own name.
        EXPECT_EQ(std::filesystem::exists(stored(c.name)), !c.error) << c.name;
    }
    // Only "limit.png" and "song.mp3" remain, with no part files from the refused ones.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(desktop.data_folder / "media"), {}), 2);
}

TEST_F(MediaImport, AnUnresolvableDataFolderGivesItsOwnText) {
    // The source here is valid, so the text must come from the failed folder lookup, passed on
    // without a prefix.
    desktop.data_dir_error = "нет папки данных";
    EXPECT_EQ(import(folder.write("x.png", "png")).error, "нет папки данных");
}

}  // namespace
}  // namespace tarvelo
