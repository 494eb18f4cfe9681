/*
 * Installs small archives over a two-file program in a temporary folder and compares the folder
 * with the old or the new content afterwards. Refused or failed installs must give the exact error
 * and leave the old files in place. A callback passed to install_update is told the step and the
 * item, and can make that step fail or throw out of it. After a throw, recover_update plays the
 * part of the next start and has to bring back one whole version.
 */
#include "update/update_files.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <stdexcept>

#include "support/folder_tree.hpp"
#include "support/update_fixtures.hpp"

namespace tarvelo::update {
namespace {

using namespace tarvelo::testing;
using Tree = std::map<std::string, std::string>;

// Thrown from the step callback to leave install_update in the middle of its work. Having its own
// type lets EXPECT_THROW tell this exit from any other exception.
struct Killed : std::runtime_error {
    Killed() : std::runtime_error("killed") {}
};

class UpdateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(installed / "tarvelo", "old program");
        write_file(installed / "tarvelo-helper", "old helper");
        // The leading "./" folder entry must be accepted, since tar writes one when it packs a
        // whole folder. The helper gets mode 0644 so that a test can see whether the execute bit
        // follows the archive.
        write_update_archive(
            archive,
            {{"./", "", AE_IFDIR}, {"./tarvelo", "new program"}, {"./tarvelo-helper", "new helper", AE_IFREG, 0644}});
    }

    // Maps each name to its content. Comparing whole maps means that an extra or missing entry in
    // the folder fails a test just as wrong content does.
    const Tree kOld{{"tarvelo", "old program"}, {"tarvelo-helper", "old helper"}};
    const Tree kNew{{"tarvelo", "new program"}, {"tarvelo-helper", "new helper"}};

    // Must stay above the two paths: members are initialised in the order of declaration, and both
    // paths are built from temp.
    TempFolder temp;
    std::filesystem::path installed = temp / "opt-tarvelo";
    std::filesystem::path archive = temp / "update.tar.gz";
};

TEST_F(UpdateFiles, SwapsTheProgramInAndLeavesNothingBehind) {
    auto done = install_update(archive, installed);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(folder_tree(installed), kNew);
    // Looks at the owner's execute bit alone: the program has to stay runnable, while the helper
    // packed as 0644 must not become so.
    const auto mode = [&](const char* name) { return std::filesystem::status(installed / name).permissions(); };
    EXPECT_NE(mode("tarvelo") & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    EXPECT_EQ(mode("tarvelo-helper") & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST_F(UpdateFiles, HostileOrBrokenArchivesChangeNothing) {
    struct Case {
        std::vector<ArchiveItem> entries;
        std::string error;
    };
    // Accepted entries are plain files at the top level, so parent paths, absolute paths,
    // subfolders, links and repeated names are refused. The name .tarvelo-update is refused too,
    // because the update keeps its own work folder there. Bytes that can't be shown are each
    // replaced by U+FFFD in the message, so "a\x01\xff" ends in two of them. A lone "./" is a
    // valid entry but brings no file, which makes the archive empty.
    const std::vector<Case> cases{
        {{{"../tarvelo", "x"}}, "Недопустимая запись в архиве обновления: ../tarvelo"},
        {{{"/tmp/tarvelo", "x"}}, "Недопустимая запись в архиве обновления: /tmp/tarvelo"},
        {{{"bin/tarvelo", "x"}}, "Недопустимая запись в архиве обновления: bin/tarvelo"},
        {{{".tarvelo-update", "x"}}, "Недопустимая запись в архиве обновления: .tarvelo-update"},
        {{{"tarvelo", "/etc/passwd", AE_IFLNK}}, "Недопустимая запись в архиве обновления: tarvelo"},
        {{{"bin", "", AE_IFDIR}}, "Недопустимая запись в архиве обновления: bin/"},
        {{{"a\x01\xff", "x"}}, "Недопустимая запись в архиве обновления: a\xef\xbf\xbd\xef\xbf\xbd"},
        {{{"tarvelo", "a"}, {"tarvelo", "b"}}, "Недопустимая запись в архиве обновления: tarvelo"},
        {{{"./", "", AE_IFDIR}}, "Архив обновления пуст"},
    };
    // The install folder is shared by all the cases and never reset, so each refusal has to leave
    // it exactly as it was for the next one.
    for (const Case& c : cases) {
        write_update_archive(archive, c.entries);
        auto refused = install_update(archive, installed);
        ASSERT_FALSE(refused) << c.error;
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(folder_tree(installed), kOld) << c.error;
    }
    // Here the reader itself fails, so the test fixes just the start of the message.
    write_file(archive, "this is not an archive");
    auto garbage = install_update(archive, installed);
    ASSERT_FALSE(garbage);
    EXPECT_TRUE(garbage.error().starts_with("Архив обновления")) << garbage.error();
    EXPECT_EQ(folder_tree(installed), kOld);
}

TEST_F(UpdateFiles, AnArchiveOfMoreFilesThanAProgramHasIsRefused) {
    std::vector<ArchiveItem> items;
    items.reserve(65);
    // The limit is 64 files: 65 are refused as a whole, and after pop_back the same list with 64
    // installs. That list has no tarvelo in it, so a missing program file is no reason to refuse.
    for (int i = 0; i < 65; ++i) items.push_back({"file-" + std::to_string(i), "x"});
    write_update_archive(archive, items);
    auto refused = install_update(archive, installed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "В архиве обновления слишком много файлов");
    EXPECT_EQ(folder_tree(installed), kOld);
    items.pop_back();
    write_update_archive(archive, items);
    EXPECT_TRUE(install_update(archive, installed));
}

TEST_F(UpdateFiles, AFolderWhereTheUpdateWantsAFileIsNotReplaced) {
    std::filesystem::remove(installed / "tarvelo-helper");
    std::filesystem::create_directory(installed / "tarvelo-helper");
    auto refused = install_update(archive, installed);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Обновление заменило бы не файл: tarvelo-helper");
    // folder_tree shows a folder as "/". The tarvelo file must still be the old one, although
    // nothing stood in the way of replacing it alone.
    EXPECT_EQ(folder_tree(installed), (Tree{{"tarvelo", "old program"}, {"tarvelo-helper", "/"}}));
}

TEST_F(UpdateFiles, AFailedStepLeavesTheOldProgramWhole) {
    struct Case {
        std::string step;
        std::string item;
        std::string error;
    };
    // With two files to swap, whichever goes second fails when the other is already replaced, so
    // these rows also prove that a finished swap is undone. The marker message carries no system
    // reason, unlike the others.
    for (const Case& c : std::initializer_list<Case>{
             {"prepare", "", "Не удалось установить обновление в «" + installed.string() + "»: Permission denied"},
             {"write", "tarvelo-helper", "Не удалось записать файл обновления: На диске нет места"},
             {"marker", "", "Не удалось подготовить замену файлов программы"},
             {"swap", "tarvelo", "Не удалось заменить файл программы «tarvelo»: На диске нет места"},
             {"swap", "tarvelo-helper", "Не удалось заменить файл программы «tarvelo-helper»: На диске нет места"},
         }) {
        // An empty error code lets the step go on. If a row named a step or item that never comes
        // up, the install would succeed and ASSERT_FALSE would catch it.
        const auto fail = [&](std::string_view step, std::string_view item) {
            if (step != c.step || item != c.item) return std::error_code{};
            return std::make_error_code(step == "prepare" ? std::errc::permission_denied
                                                          : std::errc::no_space_on_device);
        };
        auto failed = install_update(archive, installed, fail);
        ASSERT_FALSE(failed) << c.step;
        EXPECT_EQ(failed.error(), c.error);
        EXPECT_EQ(folder_tree(installed), kOld) << c.step << " " << c.item;
    }
}

TEST_F(UpdateFiles, AKillAtAnyStepIsUndoneOrStandsWholeOnTheNextStart) {
    struct Case {
        std::string step;
        std::string item;
        bool new_version;
    };
    // Even a kill at "finish" goes back to the old version, because the marker still stands then.
    // Recovery thus also resets the folder for the next row.
    for (const Case& c : std::initializer_list<Case>{
             {"prepare", "", false},
             {"write", "tarvelo", false},
             {"marker", "", false},
             {"swap", "tarvelo", false},
             {"swap", "tarvelo-helper", false},
             {"finish", "", false},
         }) {
        // The return type has to be spelled out, since it can't be deduced from "return {}".
        const auto kill = [&](std::string_view step, std::string_view item) -> std::error_code {
            if (step == c.step && item == c.item) throw Killed();
            return {};
        };
        EXPECT_THROW(install_update(archive, installed, kill), Killed) << c.step;
        recover_update(installed);
        EXPECT_EQ(folder_tree(installed), c.new_version ? kNew : kOld) << c.step << " " << c.item;
    }
    // A kill after the marker is gone leaves only clean-up, and the new version stands.
    ASSERT_TRUE(install_update(archive, installed));
    // Builds the leftover by hand: a work folder without a marker. Recovery must delete it and
    // keep the installed files.
    std::filesystem::create_directories(installed / ".tarvelo-update" / "new");
    recover_update(installed);
    EXPECT_EQ(folder_tree(installed), kNew);
}

// The test process never sets a locale, so it reads in "C", as the program does under LANG=C.
TEST_F(UpdateFiles, APaxArchiveWithRussianNamesIsReadInTheCLocale) {
    // Each Cyrillic letter takes two bytes in UTF-8, so the second name has 68 characters but 97
    // bytes.
    const std::vector<std::string> names{"Справка.txt",
                                         std::string(30, 'x') + "-Справка-по-обновлению-для-ведущих.txt"};
    for (const auto& name : names) {
        const auto release = temp / "release";
        // Cleared so that the first round's name doesn't get into the second archive. The install
        // folder isn't cleared, which is why single files are read below instead of comparing the
        // whole tree.
        std::filesystem::remove_all(release);
        write_file(release / "tarvelo", "new program");
        write_file(release / name, "справка");
        // Packing "./" gives entries that start with "./", as in the fixture's archive. The single
        // quotes hold as long as the paths contain none themselves.
        const std::string command =
            "cd '" + release.string() + "' && LC_ALL=C LANG=C tar --format=pax -czf '" + archive.string() + "' ./";
        ASSERT_EQ(std::system(command.c_str()), 0) << "GNU tar is needed";
        auto done = install_update(archive, installed);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(read_file(installed / name), "справка");
        EXPECT_EQ(read_file(installed / "tarvelo"), "new program");
    }
}

TEST_F(UpdateFiles, AReadOnlyInstallIsRefusedWithTheSystemsWords) {
    const auto mount_point = temp / "read-only";
    std::filesystem::create_directory(mount_point);
    // A read-only mount stops root as well, which permission bits would not. Mounting needs
    // privileges, so the test is skipped where the system refuses it.
    if (::mount("tmpfs", mount_point.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a read-only folder is not allowed here";
    }
    // The result is checked only after the unmount: a failing ASSERT_FALSE returns from the test
    // at once and would leave the mount inside the temporary folder.
    auto refused = install_update(archive, mount_point);
    ::umount(mount_point.c_str());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Не удалось установить обновление в «" + mount_point.string() + "»: Read-only file system");
}

}  // namespace
}  // namespace tarvelo::update
