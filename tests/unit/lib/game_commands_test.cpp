/*
 * Tests the commands that install, list, remove and check game packages, on real folders under a
 * temporary data folder. Most tests call the command functions directly, passing the test key that
 * their packages are signed with; the others go through dispatch, which adds the window check, the
 * argument reading and the worker. The tests share the fixture's desktop and folders, and the
 * helpers turn a result or an error into one string so that either can be compared. Install
 * creates what list and uninstall then work on, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "base/random.hpp"
#include "install/games_folder_lock.hpp"
#include "lib/dispatch/call_errors.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/games/install_commands.hpp"
#include "lib/games/installed_games.hpp"
#include "lib/games/package_file_check.hpp"
#include "lib/games/uninstall_game.hpp"
#include "support/fake_desktop.hpp"
#include "support/folder_tree.hpp"
#include "support/game_packages.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

const std::string kDenied = "Доступ запрещён: операция доступна только окну оператора";

class GameCommands : public ::testing::Test {
protected:
    GameCommands() { desktop.data_folder = temp / "data"; }

    std::string package(const std::string& id, const std::string& version, const std::string& name = "Игра") {
        auto files = game_files(id, version);
        // The manifest is taken to be the first of the game's files; if that order changed,
        // another file would be overwritten and the name would not reach the package.
        files[0].data = manifest_json(id, version, name);
        return signed_package(files, trusted_keys().private_pem);
    }
    std::filesystem::path package_file(const std::string& id, const std::string& version,
                                       const std::string& name = "Игра") {
        auto path = temp / (id + "-" + version + ".tvpk");
        write_file(path, package(id, version, name));
        return path;
    }
    // Gives the JSON answer or the error text. A caller that ignores the string will not notice a
    // failed installation until a later check.
    std::string install(const std::string& id, const std::string& version, const std::string& name = "Игра") {
        auto result = install_game_cmd(desktop, package_file(id, version, name), key());
        return result ? result->dump() : result.error().message;
    }
    std::string list() {
        auto result = list_installed_games_cmd(desktop);
        return result ? result->dump() : result.error().message;
    }
    static std::string_view key() { return trusted_keys().public_pem; }

    TempFolder temp;
    FakeDesktop desktop;
    // Must stay below temp, since members are initialised in the order of their declaration and
    // this one reads temp.
    std::filesystem::path games = temp / "data" / "games";
};

TEST_F(GameCommands, OnlyTheOperatorWindowMayCallAndNothingIsTouchedOtherwise) {
    const std::string path = package_file("quiz", "1.0.0").string();
    // The arguments are complete and the first path names a real package, so the window is the
    // only reason left to refuse.
    const std::pair<std::string_view, std::string> calls[] = {
        {"install_game", R"({"pkgPath":")" + path + R"("})"},
        {"install_downloaded_package", R"({"dataB64":""})"},
        {"list_installed_games", "{}"},
        {"uninstall_game", R"({"gameId":"quiz"})"},
        {"verify_package_sha256", R"({"path":"/absent","expectedHex":""})"},
    };
    for (const std::string window : {"stage", "Operator", "operator ", ""}) {
        for (const auto& [name, args] : calls) {
            auto reply = std::make_shared<RecordingReply>();
            dispatch(desktop, {window, window}, name, args, reply);
            desktop.drain();
            EXPECT_EQ(reply->error, kDenied) << name << " from " << window;
        }
    }
    // Even a plain list creates the games folder, so a data folder that is still missing shows
    // that no command got as far as its work.
    EXPECT_FALSE(std::filesystem::exists(temp / "data"));
}

TEST_F(GameCommands, InstallListAndUninstallAGame) {
    EXPECT_EQ(list(), "[]");
    EXPECT_TRUE(std::filesystem::is_directory(games));
    const std::string path = (games / "quiz" / "1.9.0").string();
    EXPECT_EQ(install("quiz", "1.9.0", "Викторина"),
              R"({"game_id":"quiz","package_version":"1.9.0","package_path":")" + path + R"("})");
    install("quiz", "1.10.0", "Викторина 2");
    // The game has one row, with the higher version: 10 is greater than 9 as a number, though as
    // text "1.10.0" sorts before "1.9.0".
    EXPECT_EQ(list(), R"([{"game_id":"quiz","package_version":"1.10.0","package_path":")" +
                          (games / "quiz" / "1.10.0").string() + R"(","title":"Викторина 2"}])");
    EXPECT_TRUE(uninstall_game_cmd(desktop, "quiz"));
    EXPECT_EQ(list(), "[]");
    EXPECT_FALSE(std::filesystem::exists(games / "quiz"));
}

TEST_F(GameCommands, ResolverAndInstallerFailuresPassOnUnchanged) {
    EXPECT_EQ(install_game_cmd(desktop, (temp / "absent.tvpk").string(), key()).error().message,
              "Не удалось прочитать пакет: No such file or directory");
    // From here on the data folder cannot be resolved, and the three commands must give that error
    // as it is, before they look at the package or the id.
    desktop.data_dir_error = "no data folder";
    EXPECT_EQ(install_game_cmd(desktop, "x", key()).error().message, "no data folder");
    EXPECT_EQ(list_installed_games_cmd(desktop).error().message, "no data folder");
    EXPECT_EQ(uninstall_game_cmd(desktop, "quiz").error().message, "no data folder");
}

TEST_F(GameCommands, DownloadedPackagesAreTrimmedDecodedInstalledAndRemovedFromTmp) {
    const std::string b64 = base64_encode(package("quiz", "1.0.0"));
    auto installed = install_downloaded_package_cmd(desktop, " \r\n" + b64 + "\n\t", key());
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ((*installed)["game_id"], "quiz");
    EXPECT_TRUE(folder_tree(temp / "data" / "tmp").empty());

    struct Case {
        std::string data;
        std::string error;
    };
    // The first case replaces the character at position 40, counted from zero, so the length stays
    // right and the symbol is named. The second inserts one, so the length is no longer a multiple
    // of four and that is reported instead. Empty text is valid base64 and fails only as a
    // package; the last case decodes well, but the archive ends after 100 bytes.
    const Case cases[] = {
        {b64.substr(0, 40) + "\n" + b64.substr(41),
         "Пакет повреждён (base64): недопустимый символ «0x0A» в позиции 40"},
        {b64.substr(0, 40) + "\n" + b64.substr(40), "Пакет повреждён (base64): недопустимая длина"},
        {"QQ", "Пакет повреждён (base64): недопустимая длина"},
        {"", "Пакет пуст или имеет неизвестный формат"},
        {base64_encode(package("quiz", "1.0.0").substr(0, 100)),
         "Пакет повреждён: размер записи выходит за границы архива"},
    };
    for (const auto& c : cases) {
        // Starting without a data folder shows that this very call made the games folder, although
        // it failed.
        std::filesystem::remove_all(temp / "data");
        EXPECT_EQ(install_downloaded_package_cmd(desktop, c.data, key()).error().message, c.error);
        EXPECT_TRUE(std::filesystem::is_directory(games));
        EXPECT_TRUE(folder_tree(temp / "data" / "tmp").empty());
    }
}

TEST_F(GameCommands, ATmpThatIsAFileFailsWithTheSystemsTextAlone) {
    // With a file in its place the tmp folder cannot be made, so the text does not matter: "QUJD"
    // is valid base64 but no package.
    write_file(temp / "data" / "tmp", "file");
    EXPECT_EQ(install_downloaded_package_cmd(desktop, "QUJD", key()).error().message, "Not a directory");
}

// The list runs beside installations and removals: while one of them changes the games folder, the
// list waits for the change to end, and a removal waits for the folder as an installation's swap does.
TEST_F(GameCommands, TheListAndARemovalWaitWhileTheGamesFolderIsChanged) {
    ASSERT_NE(install("quiz", "1.0.0", "Квиз").find("quiz"), std::string::npos);
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string answer;
    };
    // The order counts: the list expects the game that the removal then deletes.
    const Case cases[] = {
        {"the list", [&] { return list(); },
         R"([{"game_id":"quiz","package_version":"1.0.0","package_path":")" + (games / "quiz" / "1.0.0").string() +
             R"(","title":"Квиз"}])"},
        {"a removal",
         [&] {
             auto removed = uninstall_game_cmd(desktop, "quiz");
             return removed ? removed->dump() : removed.error().message;
         },
         "null"},
    };
    for (const auto& c : cases) {
        // The test itself holds the lock in place of an installation that is changing the folder.
        std::unique_lock changing(install::games_folder_lock());
        // The async policy is needed: a deferred call would not start by itself, and wait_for
        // would report that instead of a timeout. The check below must not leave the loop early,
        // because the future's destructor waits for a thread that is itself waiting for the lock.
        auto running = std::async(std::launch::async, c.run);
        // A short look: a sound run always passes it; a wrong one fails it but for a slow start.
        EXPECT_EQ(running.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << c.what;
        // Released before get, which would otherwise wait for ever.
        changing.unlock();
        EXPECT_EQ(running.get(), c.answer) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(games / "quiz"));
}

TEST_F(GameCommands, TheListSortsByLowerCasedTitleAndFallsBackToTheId) {
    install("b-game", "1.0.0", "beta");
    install("a-game", "1.0.0", "Alpha");
    install("c-game", "1.0.0", "Ábc");
    install("d-game", "1.0.0", "Яблоко");
    // An empty title is still a title: it is kept, does not fall back to the id, and sorts first.
    install("e-game", "1.0.0", "");
    install("f-game", "1.0.0", "ALPHA");
    // The byte order mark in front keeps this manifest from being read, and the number in the next
    // one is no name, so both games appear under their ids.
    write_file(games / "g-game" / "1.0.0" / "manifest.json", "\xEF\xBB\xBF{\"name\":\"bom\"}");
    write_file(games / "h-game" / "1.0.0" / "manifest.json", R"({"name":5})");
    // A folder with a version but no manifest is listed by its id, dot or not. The next two, a
    // folder with only a leftover in it and a plain file, are not listed, which leaves six
    // installed games and three made by hand.
    std::filesystem::create_directories(games / ".hidden" / "1.0.0");
    std::filesystem::create_directories(games / "only-leftovers" / ".tmp-9");
    write_file(games / "stray-file", "x");
    auto listed = Json::parse(list());
    std::vector<std::string> titles;
    for (const auto& game : listed) titles.push_back(game["title"]);
    // Equal lower-case titles keep the listing order, which the system decides.
    ASSERT_EQ(titles.size(), 9u);
    EXPECT_EQ(titles[0], "");
    EXPECT_EQ(titles[1], ".hidden");
    EXPECT_TRUE((titles[2] == "Alpha" && titles[3] == "ALPHA") || (titles[2] == "ALPHA" && titles[3] == "Alpha"));
    const std::vector<std::string> rest(titles.begin() + 4, titles.end());
    // The accented and Cyrillic titles come after the Latin ones.
    EXPECT_EQ(rest, (std::vector<std::string>{"beta", "g-game", "h-game", "Ábc", "Яблоко"}));
}

TEST_F(GameCommands, UninstallChecksTheIdThenThePresence) {
    // None of these is installed, yet the complaint is about the id, so its form is checked first.
    // That matters for ".." and ".", which would otherwise name folders outside a single game.
    for (const std::string id : {"", "Quiz", "q_z", "q z", ".q", "q.", "a..b", "..", "."}) {
        EXPECT_EQ(uninstall_game_cmd(desktop, id).error().message, "Некорректный gameId «" + id + "»");
    }
    EXPECT_EQ(uninstall_game_cmd(desktop, "absent").error().message, "Игра «absent» не установлена");
    // No installed version is here, only a leftover, yet the folder counts as present and can be
    // removed.
    std::filesystem::create_directories(games / "left" / ".tmp-3");
    std::filesystem::create_directories(games / "other" / "1.0.0");
    write_file(temp / "outside" / "keep.txt", "keep");
    // The removal must delete the link itself and not follow it; otherwise keep.txt outside the
    // games folder would be lost.
    std::filesystem::create_directory_symlink(temp / "outside", games / "left" / "link");
    EXPECT_TRUE(uninstall_game_cmd(desktop, "left"));
    EXPECT_FALSE(std::filesystem::exists(games / "left"));
    EXPECT_TRUE(std::filesystem::exists(games / "other" / "1.0.0"));
    EXPECT_EQ(read_file(temp / "outside" / "keep.txt"), "keep");
}

TEST_F(GameCommands, PackageFileCheckComparesTheStreamedDigest) {
    const auto empty = temp / "empty";
    write_file(empty, "");
    // The digest of zero bytes, in lower case, which is also how the error messages print the
    // computed one.
    const std::string digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& expected : {digest, upper}) {
        EXPECT_TRUE(verify_package_sha256_cmd(empty.string(), expected)) << expected;
    }
    // Only the case of the letters is forgiven. Spaces and line breaks are not trimmed, and 63 or
    // 65 digits do not match; the message repeats the expected text unchanged.
    for (const std::string& expected : {digest + "\n", " " + digest, digest.substr(1), digest + "0"}) {
        EXPECT_EQ(verify_package_sha256_cmd(empty.string(), expected).error().message,
                  "SHA-256 не совпадает: ожидалось " + expected + ", получено " + digest);
    }
    EXPECT_EQ(verify_package_sha256_cmd((temp / "absent ").string(), digest).error().message,
              "Файл пакета не найден: " + (temp / "absent ").string());
    // A folder does exist, so it passes the check for presence and fails on reading, with another
    // message.
    EXPECT_EQ(verify_package_sha256_cmd(temp.path().string(), digest).error().message,
              "Не удалось открыть: Is a directory");
    const auto big = temp / "big";
    write_file(big, std::string(100000, 'z'));
    // The real digest is not spelled out here, so only the start is compared. Ten bytes are
    // "SHA-256 " and one Cyrillic letter of two bytes, enough to tell a mismatch from a file that
    // could not be opened.
    EXPECT_EQ(verify_package_sha256_cmd(big.string(), digest).error().message.substr(0, 10),
              std::string("SHA-256 не").substr(0, 10));
}

TEST_F(GameCommands, TheFixtureGameFolderPacksIntoAnInstallablePackage) {
    const std::filesystem::path folder =
        std::filesystem::path(TARVELO_SOURCE_DIR) / "tests/fixtures/games/fixture-game";
    std::vector<PackageFile> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            // Names in the package are relative to the game's folder and use forward slashes.
            // Folders get no entry of their own, and the files come in whatever order the system
            // lists them.
            files.push_back({std::filesystem::relative(item.path(), folder).generic_string(), read_file(item.path())});
        }
    }
    const auto path = temp / "fixture.tvpk";
    write_file(path, signed_package(files, trusted_keys().private_pem));
    ASSERT_TRUE(install_game_cmd(desktop, path.string(), key()));
    EXPECT_EQ(Json::parse(list())[0]["title"], "Проверочная игра");
}

// The rows of the table: argument reading, the worker, and the injected window.
TEST_F(GameCommands, TheTableRowsReadTheirArgumentsAndRunOnTheWorker) {
    auto call = [&](std::string_view name, std::string_view args, platform::Caller caller = {"operator", "operator"}) {
        auto reply = std::make_shared<RecordingReply>();
        dispatch(desktop, std::move(caller), name, std::string(args), reply);
        // This holds for wrong arguments and refused windows too: nothing is answered inside
        // dispatch itself.
        EXPECT_EQ(reply->answers, 0) << name << ": answered before the worker ran";
        desktop.drain();
        EXPECT_EQ(reply->answers, 1) << name;
        return reply->value ? *reply->value : *reply->error;
    };
    EXPECT_EQ(call("list_installed_games", "{}"), "[]");
    EXPECT_EQ(call("install_game", "{}"), call_errors::invalid_argument("install_game", "pkgPath"));
    EXPECT_EQ(call("install_downloaded_package", R"({"dataB64":5})"),
              call_errors::invalid_argument("install_downloaded_package", "dataB64"));
    EXPECT_EQ(call("uninstall_game", R"({"gameId":"absent"})"), "Игра «absent» не установлена");
    // The path is absent as well, but the missing argument is reported first, since arguments are
    // read before the file is touched.
    EXPECT_EQ(call("verify_package_sha256", R"({"path":"/absent"})"),
              call_errors::invalid_argument("verify_package_sha256", "expectedHex"));
    EXPECT_EQ(call("verify_package_sha256", R"({"path":"/absent","expectedHex":""})", {"stage", "stage"}), kDenied);
    // A caller with no window at all gets a different error from one whose window is the wrong
    // one.
    EXPECT_EQ(call("list_installed_games", "{}", {"browser-operator", {}}),
              call_errors::no_window("list_installed_games"));
    // A package signed by a test key is not one the program's own key accepts.
    EXPECT_EQ(call("install_game", Json{{"pkgPath", package_file("quiz", "1.0.0").string()}}.dump()),
              "Подпись пакета недействительна");
}

}  // namespace
}  // namespace tarvelo
