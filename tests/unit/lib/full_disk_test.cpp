#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>
#include <random>

#include "base/base64.hpp"
#include "lib/games/install_commands.hpp"
#include "lib/storage/program_copy.hpp"
#include "support/folder_tree.hpp"
#include "support/game_packages.hpp"
#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

// Bytes that no file system can store in less room than they take.
std::string noise(std::size_t size) {
    std::mt19937_64 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The data folder on a file system of 1 MiB, mounted for the test (it needs the right to mount,
// which a root session has; elsewhere the test is skipped).
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data);
        if (::mount("tarvelo-test", data.c_str(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
        }
        mounted = true;
        desktop.data_folder = data;
    }
    void TearDown() override {
        if (mounted) ::umount2(data.c_str(), MNT_DETACH);
    }
    static std::string_view key() { return trusted_keys().public_pem; }
    std::string package(const std::string& version, std::size_t filler) {
        return signed_package(game_files("quiz", version, {{"media/big.bin", noise(filler)}}),
                              trusted_keys().private_pem);
    }

    TempFolder temp;
    std::filesystem::path data = temp / "data";
    bool mounted = false;
    FakeDesktop desktop;
};

TEST_F(FullDisk, WritesThatRunOutOfRoomLeaveNoPartialFile) {
    const std::string too_big = package("2.0.0", 2 << 20);
    const auto too_big_file = temp.write("big.tvpk", too_big);
    ASSERT_TRUE(install_game_cmd(desktop, temp.write("small.tvpk", package("1.0.0", 1000)).string(), key()));
    const auto before = folder_tree(data);

    // Every failure says in so many words that the disk is full.
    auto downloaded = install_downloaded_package_cmd(desktop, base64_encode(too_big), key());
    ASSERT_FALSE(downloaded);
    EXPECT_EQ(downloaded.error().message, "Не удалось сохранить пакет: На диске нет места");

    auto installed = install_game_cmd(desktop, too_big_file.string(), key());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "Не удалось записать файл: На диске нет места");

    auto imported = call(desktop, "import_media", Json{{"sourcePath", too_big_file.string()}}.dump());
    EXPECT_EQ(imported.error, "Не удалось скопировать: На диске нет места");

    auto saving = start_call(desktop, "save_export_file",
                             Json{{"filename", "chat.pdf"}, {"dataB64", base64_encode(too_big)}}.dump());
    desktop.drain();
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    desktop.save_dialogs[0].answer(std::optional<std::filesystem::path>(data / "chat.pdf"));
    desktop.drain();
    EXPECT_EQ(saving->error, "Не удалось сохранить файл: На диске нет места");

    // Only the folders the commands make are new; the installed version is as it was.
    auto after = folder_tree(data);
    for (const auto& [path, content] : before) EXPECT_EQ(after[path], content) << path;
    for (const auto& [path, content] : after) {
        EXPECT_TRUE(before.count(path) || content == "/") << "left behind: " << path;
    }
}

// The program's copy is written whole or not at all: a save that does not fit says so, and the
// copy before it stays what a restart finds.
TEST_F(FullDisk, AProgramSaveThatDoesNotFitFailsAndTheLastGoodCopyStays) {
    const auto sync = [&](const Json& show) {
        const Json message{{"command", "tarvelo:showLoaded"}, {"payload", {{"show", show}}}};
        keep_program_from_sync(desktop, kOperatorPage, kStageCommandEvent, message.dump());
        desktop.drain();
        return desktop.events.back();
    };
    const std::string good = R"({"title":"Свадьба","blocks":[]})";
    ASSERT_EQ(sync(Json::parse(good)),
              std::make_pair(std::string(kProgramCopyEvent), std::string(R"({"error":null})")));
    // More than the whole file system holds.
    const Json changed{{"title", "Свадьба"}, {"blocks", {{{"type", "pause"}, {"note", std::string(1 << 20, 'x')}}}}};
    EXPECT_EQ(sync(changed).second, R"({"error":"Программа не сохранена на диск: На диске нет места"})");
    EXPECT_EQ(call(desktop, "stored_program", "{}").value, Json(good).dump());
    EXPECT_EQ(folder_tree(data), (std::map<std::string, std::string>{{"program.json", good}}));
}

// On a disk with no room for one more file the mark is not written, and the answer says so beside
// what the start before said.
TEST_F(FullDisk, APageStorageMarkThatDoesNotFitIsNamedBesideItsAnswer) {
    temp.write("data/the-last-file", "");
    // No room left for another file: the folder and that file are all the inodes there are.
    ASSERT_EQ(::mount("tarvelo-test", data.c_str(), "tmpfs", MS_REMOUNT, "nr_inodes=2"), 0) << std::strerror(errno);
    EXPECT_EQ(call(desktop, "page_storage_held", R"({"holds":true})").value,
              R"({"held":false,"error":"Не удалось записать отметку памяти страницы: На диске нет места"})");
    EXPECT_EQ(folder_tree(data), (std::map<std::string, std::string>{{"the-last-file", ""}}));
}

}  // namespace
}  // namespace tarvelo
