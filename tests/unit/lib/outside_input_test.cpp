/*
 * Drives the page commands that take a path, a game id or a file name from outside, and compares
 * the exact error text each one answers. The fixture fills a temporary data folder with a pipe, a
 * folder and two files one byte over their limits, then sends commands through a fake desktop. One
 * table covers what a path points at, the other covers names with a NUL inside. The second test
 * also looks at the disk afterwards, since a refusal must leave games and media as they were.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/json.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

// Paths and names from the pages, before any file is opened: what is no regular file or is
// larger than its limit is refused before a byte is read, and a NUL never cuts a name short.
class OutsideInput : public ::testing::Test {
protected:
    // The data folder has to exist before the pipe and the two large files are made in it. The
    // path members are already set here, because default member initialisers run before the
    // constructor body.
    OutsideInput() {
        desktop.data_folder = temp / "data";
        std::filesystem::create_directories(desktop.data_folder);
        ::mkfifo(fifo.c_str(), 0600);
        std::filesystem::create_directories(folder);
        // One byte over each limit: 512 * 1024 * 1024 = 536870912 and 64 * 1024 * 1024 = 67108864.
        // A limit compared with the wrong operator or unit would let these files through.
        sparse(package_over_limit, 536870913);
        sparse(read_over_limit, 67108865);
    }
    // Returns void because ASSERT_* needs a void function. Growing an empty file with ftruncate
    // sets its size without writing the bytes, so a file of over 512 MiB is quick to make.
    static void sparse(const std::filesystem::path& path, off_t size) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    // A command that succeeds yields "(answered ...)" instead of an error, so the comparison in
    // the test fails and shows what was answered.
    std::string error_of(std::string_view command, const Json& args) {
        auto answer = call(desktop, command, args.dump());
        EXPECT_EQ(answer.answers, 1) << command;
        return answer.error.value_or("(answered " + answer.value.value_or("") + ")");
    }

    // Must stay the first member: the paths below are built from it, and members are initialised
    // in the order of declaration.
    TempFolder temp;
    FakeDesktop desktop;
    std::filesystem::path fifo = temp / "data" / "pipe";
    std::filesystem::path folder = temp / "data" / "folder";
    std::filesystem::path package_over_limit = temp / "data" / "huge.tvpk";
    std::filesystem::path read_over_limit = temp / "data" / "huge.bin";
};

TEST_F(OutsideInput, FilesReadWholeAreCheckedBeforeAnyRead) {
    struct Case {
        std::string command;
        std::string key;
        std::filesystem::path path;
        std::string error;
    };
    const std::string unreadable_package = "Не удалось прочитать пакет: ";
    // Reading /dev/zero would not end, and a plain open of a pipe without a writer waits. The same
    // path gets different words by command: fs_read_file refuses /dev/zero as forbidden, yet
    // reports the pipe and the folder, which lie in the data folder, as not found.
    const Case cases[] = {
        {"install_game", "pkgPath", "/dev/zero", unreadable_package + "это не обычный файл"},
        {"install_game", "pkgPath", fifo, unreadable_package + "это не обычный файл"},
        {"install_game", "pkgPath", folder, unreadable_package + "Is a directory"},
        {"install_game", "pkgPath", package_over_limit, unreadable_package + "файл больше допустимых 512 МиБ"},
        {"fs_read_file", "path", "/dev/zero", "Доступ к файлу запрещён: /dev/zero"},
        {"fs_read_file", "path", fifo, "Файл не найден: " + fifo.string()},
        {"fs_read_file", "path", folder, "Файл не найден: " + folder.string()},
        {"fs_read_file", "path", read_over_limit,
         "Файл слишком большой для чтения: " + read_over_limit.string() + " (больше 64 МиБ)"},
        // Hashed as a stream, so no limit applies; what is no file could be read for ever.
        {"verify_package_sha256", "path", "/dev/zero", "Не удалось открыть: это не обычный файл"},
        {"verify_package_sha256", "path", fifo, "Не удалось открыть: это не обычный файл"},
        {"verify_package_sha256", "path", folder, "Не удалось открыть: Is a directory"},
    };
    for (const auto& c : cases) {
        Json args{{c.key, c.path.string()}, {"expectedHex", ""}};
        EXPECT_EQ(error_of(c.command, args), c.error) << c.command << " " << c.path;
    }
}

TEST_F(OutsideInput, APathOrNameHoldingNulIsRefusedWithTheTextForAMalformedName) {
    const std::string present = temp.write("data/present.tvpk", "PK").string();
    // The length 5 counts the NUL and ".txt"; without it the string would end before its first
    // byte. A C call given this path would see just the part before the NUL, which is a file that
    // exists, so a cut name would open it instead of failing.
    const std::string cut = present + std::string("\0.txt", 5);
    struct Case {
        std::string command;
        Json args;
        std::string error;
    };
    const Case cases[] = {
        {"install_game", {{"pkgPath", cut}}, "Не удалось прочитать пакет: недопустимое имя файла"},
        {"verify_package_sha256", {{"path", cut}, {"expectedHex", ""}}, "Файл пакета не найден: " + cut},
        {"import_media", {{"sourcePath", cut}}, "Файл не найден: " + cut},
        {"fs_read_file", {{"path", cut}}, "Доступ к файлу запрещён: " + cut},
        {"uninstall_game",
         {{"gameId", std::string("quiz\0", 5)}},
         "Некорректный gameId «" + std::string("quiz\0", 5) + "»"},
    };
    // The folder that an id cut to "quiz" would name. It has to survive the refused uninstall,
    // which is checked after the loop.
    std::filesystem::create_directories(desktop.data_folder / "games" / "quiz" / "1.0.0");
    for (const auto& c : cases) EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command;
    EXPECT_TRUE(std::filesystem::exists(desktop.data_folder / "games" / "quiz" / "1.0.0"));
    EXPECT_FALSE(std::filesystem::exists(desktop.data_folder / "media"));

    // The offered file name loses the NUL, as it loses separators.
    auto reply =
        start_call(desktop, "save_export_file", Json{{"filename", std::string("a\0b.csv", 7)}, {"dataB64", ""}}.dump());
    desktop.drain();
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    // Seven bytes went in, "a", NUL and "b.csv", and six come out: the name is joined over the
    // gap, not ended at "a".
    EXPECT_EQ(desktop.save_dialogs[0].options.file_name, "ab.csv");
}

}  // namespace
}  // namespace tarvelo
