/*
 * Runs whole installations from package bytes to the games folder and compares the resulting tree
 * with the expected one, file by file. Packages are built in memory, signed with test keys,
 * written to a temporary file and installed through the fixture. Folder operations can be swapped
 * for ones that fail, record their order or let another clean-up in halfway. Refusals are checked
 * twice over, by their exact text and by the installed version being left as it was.
 */
#include "install/installer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "install/games_folder_lock.hpp"
#include "install/package_signature.hpp"
#include "support/folder_tree.hpp"
#include "support/game_packages.hpp"
#include "support/held_path.hpp"

namespace tarvelo::install {
namespace {

using namespace tarvelo::testing;
using Tree = std::map<std::string, std::string>;

// The name the installer gives its own staging folder in this process; the tests use it to plant
// leftovers and to aim failures at that folder.
const std::string kStaging = ".tmp-" + std::to_string(::getpid());

// The id and version go into the header only, so they can be made to disagree with the manifest
// among the files. The edit runs after signing, so the signature is made over the header as it was
// before the change.
std::string signed_with(const std::vector<PackageFile>& files, const std::string& id, const std::string& version,
                        const std::function<void(TvpkManifest&)>& edit = {}) {
    TvpkManifest header = header_for(files, id, version);
    sign_header(header, trusted_keys().private_pem);
    if (edit) edit(header);
    return package_bytes(files, header_text(header));
}

class Installer : public ::testing::Test {
protected:
    Expected<InstallResult, std::string> install(const std::string& bytes, const FolderOps& ops = real_folder_ops()) {
        const auto file = temp / "package.tvpk";
        write_file(file, bytes);
        return install_package(file, games, trusted_keys().public_pem, ops);
    }
    // A failed assertion here leaves only this helper, not the test that called it, so the test
    // runs on and its later checks may fail as well.
    void install_ok(const std::string& bytes) {
        auto installed = install(bytes);
        ASSERT_TRUE(installed) << installed.error();
    }

    TempFolder temp;
    std::filesystem::path games = temp / "games";
};

TEST_F(Installer, FirstInstallationCreatesTheVersionFolderAndReportsIt) {
    auto installed = install(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed->game_id, "quiz");
    EXPECT_EQ(installed->package_version, "1.0.0");
    EXPECT_EQ(installed->package_path, (games / "quiz" / "1.0.0").string());
    // The header TVPK.json is not among the installed files: it is read from the package but not
    // written to the version folder.
    const Tree expected = {{"quiz", "/"},
                           {"quiz/1.0.0", "/"},
                           {"quiz/1.0.0/manifest.json", manifest_json("quiz", "1.0.0")},
                           {"quiz/1.0.0/screen", "/"},
                           {"quiz/1.0.0/screen/index.html", "<!doctype html><p>1.0.0</p>"}};
    EXPECT_EQ(folder_tree(games), expected);
}

TEST_F(Installer, ReinstallingAVersionReplacesItsWholeContentAndOtherVersionsStay) {
    install_ok(signed_package(game_files("quiz", "1.0.0", {{"old.txt", "old"}}), trusted_keys().private_pem));
    install_ok(signed_package(game_files("quiz", "0.9.0"), trusted_keys().private_pem));
    const Tree before = folder_tree(games / "quiz" / "0.9.0");
    install_ok(signed_package(game_files("quiz", "1.0.0", {{"new.txt", "new"}}), trusted_keys().private_pem));
    const Tree version = folder_tree(games / "quiz" / "1.0.0");
    // A file found only in the earlier copy must disappear, which shows that the folder is
    // replaced and not merged with the new files.
    EXPECT_EQ(version.count("old.txt"), 0u);
    EXPECT_EQ(version.at("new.txt"), "new");
    EXPECT_EQ(folder_tree(games / "quiz" / "0.9.0"), before);
    EXPECT_FALSE(std::filesystem::exists(games / "quiz" / "1.0.0.bak"));
}

// The games list reads the folder on another thread: a reinstalled version, missing between its
// two renames, must never be found so.
TEST_F(Installer, AVersionIsSwappedInWhileTheGamesFolderIsHeldAgainstItsReaders) {
    install_ok(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
    FolderOps ops = real_folder_ops();
    std::vector<std::string> renames;
    ops.rename = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
        const bool readable = games_folder_lock().try_lock_shared();
        if (readable) games_folder_lock().unlock_shared();
        renames.push_back(from.filename().string() + (readable ? " read meanwhile" : " held"));
        return real_folder_ops().rename(from, to);
    };
    ASSERT_TRUE(
        install(signed_package(game_files("quiz", "1.0.0", {{"new.txt", "new"}}), trusted_keys().private_pem), ops));
    // A reinstallation makes two moves, the old version aside and then the staging folder into its
    // place. Both have to fall under one hold, since between them the version does not exist under
    // its own name.
    EXPECT_EQ(renames, (std::vector<std::string>{"1.0.0 held", kStaging + " held"}));
    ASSERT_TRUE(games_folder_lock().try_lock_shared()) << "the games folder is still held";
    games_folder_lock().unlock_shared();
}

TEST_F(Installer, BackslashSeparatorsAndInnerDotsBecomeFolders) {
    install_ok(signed_package(game_files("quiz", "1.0.0", {{"screen\\app.js", "a"}, {"img/./b.png", "b"}}),
                              trusted_keys().private_pem));
    EXPECT_EQ(read_file(games / "quiz" / "1.0.0" / "screen" / "app.js"), "a");
    EXPECT_EQ(read_file(games / "quiz" / "1.0.0" / "img" / "b.png"), "b");
}

// Signed packages whose first entry of a name passes the checks and whose later one, written over it,
// would be what the games list and the game's frames see.
TEST_F(Installer, APackageWithTwoEntriesForOneFileIsRefusedByEitherWayIn) {
    install_ok(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
    const Tree installed = folder_tree(games);
    // The header is made from the files with the extra entry included, so neither the hash nor the
    // signature gives a reason to refuse; the double entry has to be found on its own.
    const auto twice = [](std::vector<PackageFile> extra) {
        return signed_with(game_files("quiz", "2.0.0", std::move(extra)), "quiz", "2.0.0");
    };
    // There are two texts for two cases: the same name twice, and two spellings that lead to one
    // file. The second quotes both, the earlier entry first.
    const std::string same = "Пакет содержит две записи с именем ";
    const std::string one_file = "Пакет содержит две записи одного файла: ";
    const struct {
        const char* what;
        std::string package;
        std::string error;
    } cases[] = {
        {"a second manifest of another game", twice({{"manifest.json", manifest_json("other", "9.9.9")}}),
         same + "«manifest.json»"},
        {"a second screen under a backslash", twice({{"screen\\index.html", "<script>other()</script>"}}),
         one_file + "«screen/index.html» и «screen\\index.html»"},
        {"a second screen through a dot", twice({{"screen/./index.html", "<script>other()</script>"}}),
         one_file + "«screen/index.html» и «screen/./index.html»"},
        {"a second header", twice({{"TVPK.json", header_text(header_for({}, "quiz", "2.0.0"))}}), same + "«TVPK.json»"},
    };
    for (const auto& c : cases) {
        write_file(temp / "package.tvpk", c.package);
        // Both installations run before the first result is looked at, so the comparison of the
        // tree after this loop covers the two ways in together.
        for (const auto& result :
             {install_package(temp / "package.tvpk", games, trusted_keys().public_pem),
              install_package_of(temp / "package.tvpk", games, trusted_keys().public_pem, "quiz")}) {
            ASSERT_FALSE(result) << c.what;
            EXPECT_EQ(result.error(), c.error) << c.what;
        }
        EXPECT_EQ(folder_tree(games), installed) << c.what;
    }
}

// Whose a staging folder is goes by the hold on it, never by the process id in its name: ids are
// reused, so a live process with the id says nothing.
TEST_F(Installer, LeftStagingIsClearedWhileOneThatAnotherCopyHoldsStays) {
    write_file(games / "quiz" / kStaging / "stale.txt", "x");
    write_file(games / "quiz" / ".tmp-1" / "left.txt", "pid 1 is alive, but holds nothing");
    write_file(games / "quiz" / ".tmp-2" / "other.txt", "y");
    // The hold has to live until the checks at the end, because it is all that tells .tmp-2 from
    // the leftover .tmp-1.
    const auto held = hold_as_another_copy(games / "quiz" / ".tmp-2");
    ASSERT_TRUE(held);
    install_ok(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
    EXPECT_FALSE(std::filesystem::exists(games / "quiz" / kStaging));
    EXPECT_FALSE(std::filesystem::exists(games / "quiz" / ".tmp-1"));
    EXPECT_TRUE(std::filesystem::exists(games / "quiz" / ".tmp-2" / "other.txt"));
}

TEST_F(Installer, AnotherCopysCleanUpWhileTheFilesAreWrittenLeavesTheInstallationWhole) {
    FolderOps ops = real_folder_ops();
    bool swept = false;
    // Plays another copy that cleans up while files are being written. The attempt is repeated at
    // each write until the clean-up gives a false result, and the flag then proves that it really
    // took place during the installation.
    ops.write_file = [&, write = ops.write_file](const std::filesystem::path& path, std::string_view data) {
        if (!swept) swept = !remove_unless_claimed(games / "quiz" / kStaging);
        return write(path, data);
    };
    auto installed = install(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem), ops);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(swept);
    EXPECT_TRUE(std::filesystem::exists(games / "quiz" / "1.0.0" / "screen" / "index.html"));
}

// Each hostile package is refused with its own text, and the version installed before stays whole.
TEST_F(Installer, HostilePackagesAreRefusedAndTheInstalledVersionStaysWhole) {
    install_ok(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
    const Tree installed = folder_tree(games);
    const auto files = game_files("quiz", "2.0.0");
    // The added entry is covered by the header and its signature, so a bad path is refused for the
    // path itself.
    const auto with = [&](const std::string& name, const std::string& data) {
        auto extra = game_files("quiz", "2.0.0", {{name, data}});
        return signed_with(extra, "quiz", "2.0.0");
    };
    // The crafted entry comes first and is left out of the header. If the archive reader let it
    // through, the error would be a different one, so the expected text also shows which check
    // stopped it.
    const auto zip_with_first = [&](ZipEntry first) {
        std::vector<ZipEntry> entries{std::move(first)};
        for (const auto& file : files) entries.push_back({file.name, file.data});
        entries.push_back({"TVPK.json", header_text(header_for(files, "quiz", "2.0.0"))});
        return stored_zip(entries);
    };
    const std::string whole = signed_with(files, "quiz", "2.0.0");
    TvpkManifest changed_header = header_for(files, "quiz", "2.0.0");
    sign_header(changed_header, trusted_keys().private_pem);
    auto changed_files = files;
    // Only the content changes, while the header keeps the hash and signature of the original
    // files.
    changed_files[1].data += "<script>steal()</script>";
    // Worked out from the first two files, which are all that game_files gives here; a further
    // default file would have to be added to this list too.
    const std::string changed_hash =
        package_content_sha256({{files[0].name, files[0].data}, {changed_files[1].name, changed_files[1].data}});
    TvpkManifest stranger = header_for(files, "quiz", "2.0.0");
    // The signature is properly made, but with a key other than the one the installer is given, so
    // only the choice of key is wrong.
    sign_header(stranger, stranger_keys().private_pem);

    struct Case {
        const char* what;
        std::string package;
        std::string error;
    };
    // Each row is broken in one respect so that the intended check answers. The id "Quiz" stands
    // in both manifest and header, which rules out a mismatch as the reason. The entry with a data
    // descriptor declares size 0, so the entries behind its data are not found and manifest.json
    // is reported missing. The name with a NUL is built with its length, 3, or it would end at
    // "a". The declared size is 512 MiB plus one byte, 536870912 + 1, although the package is
    // tiny.
    const Case cases[] = {
        {"parent segment", with("../evil.js", "x"), "Недопустимый путь в пакете: ../evil.js"},
        {"leading slash", with("/etc/evil", "x"), "Недопустимый путь в пакете: /etc/evil"},
        {"leading backslash", with("\\evil", "x"), "Недопустимый путь в пакете: \\evil"},
        {"NUL byte", with(std::string("a\0b", 3), "x"), "Недопустимый путь в пакете: " + std::string("a\0b", 3)},
        {"empty segment", with("screen//a.js", "x"), "Недопустимый путь в пакете: screen//a.js"},
        {"directory entry", with("screen/", ""), "Недопустимый путь в пакете: screen/"},
        {"drive prefix", with("C:/evil.js", "x"), "Недопустимый путь: C:/evil.js"},
        {"leading dot", with("./evil.js", "x"), "Недопустимый путь: ./evil.js"},
        {"compressed entry", zip_with_first({"deflated.js", "x", 8}),
         "Запись «deflated.js» сжата (method=8), Tarvelo принимает только store-пакеты"},
        {"data descriptor", zip_with_first({"described.js", "data after a zero size", 0, 0x08, 0}),
         "Пакет не содержит обязательный файл manifest.json"},
        {"zip64 size", zip_with_first({"big.bin", "x", 0, 0, 0xFFFFFFFFu}),
         "Пакет повреждён: размер записи выходит за границы архива"},
        {"cut inside data", whole.substr(0, 60), "Пакет повреждён: размер записи выходит за границы архива"},
        {"empty file", "", "Пакет пуст или имеет неизвестный формат"},
        {"manifest rule", signed_with(game_files("Quiz", "2.0.0"), "Quiz", "2.0.0"),
         "manifest.json: некорректный id «Quiz»"},
        {"header game id", signed_with(files, "quiz2", "2.0.0"),
         "Несоответствие: manifest.id «quiz» != TVPK.gameId «quiz2»"},
        {"header version", signed_with(files, "quiz", "2.0.1"),
         "Несоответствие: manifest.version «2.0.0» != TVPK.version «2.0.1»"},
        {"declared size", signed_with(files, "quiz", "2.0.0", [](TvpkManifest& h) { h.package_size = 536870913; }),
         "Пакет слишком большой: 536870913 байт, лимит 536870912 байт"},
        {"changed after signing", package_bytes(changed_files, header_text(changed_header)),
         "SHA-256 не совпадает: ожидалось " + changed_header.sha256 + ", получено " + changed_hash},
        {"another key", package_bytes(files, header_text(stranger)), "Подпись пакета недействительна"},
        {"unsigned", package_bytes(files, header_text(header_for(files, "quiz", "2.0.0"))),
         "Пакет не подписан (dev-подпись запрещена в release)"},
    };
    for (const auto& c : cases) {
        auto result = install(c.package);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        // The refused packages are mostly version 2.0.0, so a half-made 2.0.0 folder or a
        // forgotten staging folder would show as an extra entry.
        EXPECT_EQ(folder_tree(games), installed) << c.what;
    }
}

TEST_F(Installer, AMissingPackageFileIsAReadError) {
    auto result = install_package(temp / "absent.tvpk", games, trusted_keys().public_pem);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Не удалось прочитать пакет: No such file or directory");
}

TEST_F(Installer, AnEntryBelowAFileWrittenEarlierFailsToMakeItsFolder) {
    auto result = install(signed_with(game_files("quiz", "1.0.0", {{"a", "file"}, {"a/b", "below"}}), "quiz", "1.0.0"));
    ASSERT_FALSE(result);
    // Only the beginning is compared, because the rest of the text is the system's own reason.
    EXPECT_EQ(result.error().rfind("Не удалось создать каталог: ", 0), 0u) << result.error();
    // The staging folder is cleared after the failure, but the game folder made for it stays.
    EXPECT_EQ(folder_tree(games), (Tree{{"quiz", "/"}}));
}

// One step of the file system fails; what is left must be what the step's row promises.
TEST_F(Installer, AFailureAtEachStepLeavesWhatThatStepPromises) {
    const std::string new_package =
        signed_package(game_files("quiz", "1.0.0", {{"new.txt", "new"}}), trusted_keys().private_pem);
    // Describes a version folder under any name, as the same files may end up in place, in the
    // staging folder or in the backup. The file new.txt marks the copy from the second package.
    const auto folder = [](const std::string& prefix, bool fresh) {
        Tree tree = {{prefix, "/"},
                     {prefix + "/manifest.json", manifest_json("quiz", "1.0.0")},
                     {prefix + "/screen", "/"},
                     {prefix + "/screen/index.html", "<!doctype html><p>1.0.0</p>"}};
        if (fresh) tree[prefix + "/new.txt"] = "new";
        return tree;
    };
    const auto merge = [](std::initializer_list<Tree> parts) {
        Tree all = {{"quiz", "/"}};
        for (const auto& part : parts) all.insert(part.begin(), part.end());
        return all;
    };
    const std::string staging = "quiz/" + kStaging;
    // Picks paths by their ending, which lets a row break one operation for the staging folder or
    // the backup alone.
    const auto fails = [](const std::string& ending) {
        return [ending](const std::filesystem::path& p) { return p.string().ends_with(ending); };
    };
    const auto boom = std::make_error_code(std::errc::permission_denied);

    struct Case {
        const char* what;
        std::function<void(FolderOps&)> break_step;
        std::function<void()> before;  // extra leftovers laid down first
        std::string error;
        Tree left;
    };
    // Up to the writing of files a failure leaves the old version in place, and a failed write
    // also clears the staging folder. From the clearing of the old backup on, the finished staging
    // folder stays. If the last move fails the backup is put back; if that fails too, the version
    // is left under its .bak name and the error is still that of the first failure.
    const Case cases[] = {
        {"clearing the old staging folder",
         [&](FolderOps& ops) {
             // For other paths this reports success without deleting anything, so leftovers laid
             // down by a row are still there when the tree is compared.
             ops.remove_all = [=](auto& p) { return fails(kStaging)(p) ? boom : std::error_code(); };
         },
         [&] { write_file(games / "quiz" / kStaging / "stale.txt", "x"); },
         "Не удалось очистить временную директорию: Permission denied",
         merge({folder("quiz/1.0.0", false), {{staging, "/"}, {staging + "/stale.txt", "x"}}})},
        {"creating the staging folder",
         [&](FolderOps& ops) {
             // The return type is spelled out because the two returns differ: one is an error
             // alone, the other the claim from the real operation.
             ops.claim_folder = [=, claim = ops.claim_folder](auto& p) -> Expected<WorkClaim, std::error_code> {
                 if (fails(kStaging)(p)) return unexpected(boom);
                 return claim(p);
             };
         },
         {},
         "Не удалось создать директорию: Permission denied",
         merge({folder("quiz/1.0.0", false)})},
        {"writing a file",
         [&](FolderOps& ops) { ops.write_file = [=](auto&, auto) { return boom; }; },
         {},
         "Не удалось записать файл: Permission denied",
         merge({folder("quiz/1.0.0", false)})},
        {"clearing the old backup",
         [&](FolderOps& ops) { ops.remove_all = [=](auto& p) { return fails(".bak")(p) ? boom : std::error_code(); }; },
         [&] { write_file(games / "quiz" / "1.0.0.bak" / "left.txt", "l"); },
         "Не удалось очистить backup: Permission denied",
         merge({folder("quiz/1.0.0", false),
                folder(staging, true),
                {{"quiz/1.0.0.bak", "/"}, {"quiz/1.0.0.bak/left.txt", "l"}}})},
        {"moving the version aside",
         [&](FolderOps& ops) {
             auto rename = ops.rename;
             // Matches the target, so only the move aside fails; the rows after it match the
             // source, to catch the move in and the way back.
             ops.rename = [=](auto& from, auto& to) { return fails(".bak")(to) ? boom : rename(from, to); };
         },
         {},
         "Не удалось сохранить предыдущую версию: Permission denied",
         merge({folder("quiz/1.0.0", false), folder(staging, true)})},
        {"moving the new version in",
         [&](FolderOps& ops) {
             auto rename = ops.rename;
             ops.rename = [=](auto& from, auto& to) { return fails(kStaging)(from) ? boom : rename(from, to); };
         },
         {},
         "Не удалось установить новую версию: Permission denied",
         merge({folder("quiz/1.0.0", false), folder(staging, true)})},
        {"moving the new version in and restoring the backup",
         [&](FolderOps& ops) {
             // Both the move of the staging folder and the return of the backup fail here, while
             // the move aside before them goes through.
             ops.rename = [=, rename = ops.rename](auto& from, auto& to) {
                 return fails(kStaging)(from) || fails(".bak")(from) ? boom : rename(from, to);
             };
         },
         {},
         "Не удалось установить новую версию: Permission denied",
         merge({folder("quiz/1.0.0.bak", false), folder(staging, true)})},
        {"removing the backup after success",
         [&](FolderOps& ops) { ops.remove_all = [=](auto& p) { return fails(".bak")(p) ? boom : std::error_code(); }; },
         {},
         "",
         merge({folder("quiz/1.0.0", true), folder("quiz/1.0.0.bak", false)})},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(games);
        // The first version goes in with the real operations, and leftovers are laid down only
        // afterwards, since this installation would clear a stale staging folder by itself.
        install_ok(signed_package(game_files("quiz", "1.0.0"), trusted_keys().private_pem));
        if (c.before) c.before();
        FolderOps ops = real_folder_ops();
        c.break_step(ops);
        auto result = install(new_package, ops);
        // Success counts as an empty text, which is what the last row expects: a backup that
        // cannot be removed once the new version is in place does not make the installation fail.
        // The row for the old backup breaks the same operation but lays a .bak folder down first,
        // and there the installation stops before the swap.
        EXPECT_EQ(result ? std::string() : result.error(), c.error) << c.what;
        EXPECT_EQ(folder_tree(games), c.left) << c.what;
    }
}

TEST_F(Installer, AFileOver64MiBIsRefusedBeforeItIsWritten) {
    // The extraction is called directly, without a package file, hash or signature, so the size
    // limit of a single file is tested alone.
    const auto staging = temp / "staging";
    // One byte over the limit: the large length is the point.
    auto extracted = extract_entries(
        {{"TVPK.json", "{}"}, {"media/big.bin", std::string(67108865, 'x')}},  // NOLINT(bugprone-string-constructor)
        staging);
    ASSERT_FALSE(extracted);
    EXPECT_EQ(extracted.error(), "Файл «media/big.bin» слишком большой");
    // The folder for the file is made before its size is checked, so it remains, empty. TVPK.json
    // is missing here as well, because the extraction passes it over.
    EXPECT_EQ(folder_tree(staging), (Tree{{"media", "/"}}));
}

TEST_F(Installer, AFailedExtractionOfANewGameLeavesOnlyItsEmptyFolder) {
    FolderOps ops = real_folder_ops();
    // Every write fails, so the staging folder is dropped before any version exists; what remains
    // is the game folder that was created to hold it.
    ops.write_file = [](auto&, auto) { return std::make_error_code(std::errc::no_space_on_device); };
    auto result = install(signed_package(game_files("fresh", "1.0.0"), trusted_keys().private_pem), ops);
    ASSERT_FALSE(result);
    EXPECT_EQ(folder_tree(games), (Tree{{"fresh", "/"}}));
}

}  // namespace
}  // namespace tarvelo::install
