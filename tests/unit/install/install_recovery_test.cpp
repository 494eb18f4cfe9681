/*
 * Checks that an installation cut off at any point can be put right on the next start. A set of
 * folder operations that throws at a chosen call plays the part of a killed process; the test
 * moves that call forward one by one, runs the recovery after each kill and looks at what the game
 * folder then holds. Further tests record the order of flush and rename during a reinstallation,
 * and run the recovery over leftovers laid down by hand, some of them held by another copy.
 */
#include "install/install_recovery.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "install/installer.hpp"
#include "lib/games/games_dir.hpp"
#include "support/folder_tree.hpp"
#include "support/game_packages.hpp"
#include "support/held_path.hpp"

namespace tarvelo::install {
namespace {

using namespace tarvelo::testing;
using Tree = std::map<std::string, std::string>;

// Stands for the process being killed: thrown from inside a step, it unwinds past every clean-up.
struct Killed {};

// The real steps, with the one numbered `kill_at` cut off part-way: a file half written, a tree
// with one file removed, a rename or flush not done.
FolderOps killed_at(int kill_at, std::shared_ptr<int> counter) {
    const FolderOps& real = real_folder_ops();
    // Each operation below keeps its own copy of this check, but the copies share one counter, so
    // calls are numbered from 0 across all kinds of operation together. With kill_at 3 the fourth
    // call is cut off, whichever operation it is.
    auto due = [kill_at, counter = std::move(counter)] { return (*counter)++ == kill_at; };
    FolderOps ops;
    ops.remove_all = [=](const std::filesystem::path& path) {
        if (!due()) return real.remove_all(path);
        std::error_code ignored;
        // With the error code given, a missing path yields an empty walk instead of an exception,
        // so the kill still comes as Killed and not as a file system error.
        for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_regular_file()) {
                std::filesystem::remove(it->path(), ignored);
                break;
            }
        }
        throw Killed{};
    };
    ops.create_directories = [=](const std::filesystem::path& path) {
        if (due()) throw Killed{};
        return real.create_directories(path);
    };
    ops.claim_folder = [=](const std::filesystem::path& path) {
        if (due()) throw Killed{};
        return real.claim_folder(path);
    };
    ops.write_file = [=](const std::filesystem::path& path, std::string_view data) {
        if (!due()) return real.write_file(path, data);
        // Half is rounded down: the marker "new" leaves one byte on disk, and a one-byte file
        // would be left empty.
        real.write_file(path, data.substr(0, data.size() / 2));
        throw Killed{};
    };
    ops.rename = [=](const std::filesystem::path& from, const std::filesystem::path& to) {
        if (due()) throw Killed{};
        return real.rename(from, to);
    };
    ops.flush = [=](const std::filesystem::path& path) {
        if (due()) throw Killed{};
        return real.flush(path);
    };
    return ops;
}

class InstallRecovery : public ::testing::Test {
protected:
    std::filesystem::path package(const std::string& version, const std::string& marker) {
        auto file = temp / (version + "-" + marker + ".tvpk");
        write_file(file, signed_package(game_files("quiz", version, {{"marker.txt", marker}, {"media/a.bin", marker}}),
                                        trusted_keys().private_pem));
        return file;
    }
    // The expected files on disk for what package() puts in, with "/" as the content of a folder.
    // The two must be changed together, or a whole version will be taken for a damaged one.
    Tree version_tree(const std::string& version, const std::string& marker) {
        Tree tree = {{"manifest.json", manifest_json("quiz", version)},
                     {"screen", "/"},
                     {"screen/index.html", "<!doctype html><p>" + version + "</p>"},
                     {"marker.txt", marker},
                     {"media", "/"},
                     {"media/a.bin", marker}};
        return tree;
    }
    // The version the game serves now, and its files.
    std::pair<std::string, Tree> in_use() {
        // A failed lookup and a game without versions both come back as an empty name, which the
        // caller reads as nothing installed.
        auto newest = newest_version_dir(games / "quiz");
        if (!newest || !*newest) return {"", {}};
        return {(*newest)->name, folder_tree((*newest)->path)};
    }

    TempFolder temp;
    // Built from temp, so it has to be declared after it.
    std::filesystem::path games = temp / "games";
};

// Killed at each step of an installation in turn, then started again: the earlier or the new
// version is whole and in use, and nothing else is left in the game folder.
TEST_F(InstallRecovery, AnInstallationKilledAtAnyStepIsCompletedOrUndoneOnTheNextStart) {
    struct Case {
        const char* what;
        std::string installed_before;  // version installed first, or empty
        std::string version;
    };
    const Case cases[] = {
        {"the same version again", "1.0.0", "1.0.0"},
        {"a newer version beside it", "1.0.0", "1.1.0"},
        {"a first installation", "", "1.0.0"},
    };
    for (const auto& c : cases) {
        std::set<std::string> outcomes;
        bool completed = false;
        // The number of steps is not written down anywhere: the loop goes on until kill_at lies
        // beyond the last call and the installation runs to its end. The limit of 100 stops the
        // test if that never happens.
        for (int step = 0; !completed; ++step) {
            ASSERT_LT(step, 100) << c.what;
            std::filesystem::remove_all(games);
            std::filesystem::create_directories(games);
            if (!c.installed_before.empty()) {
                ASSERT_TRUE(install_package(package(c.installed_before, "old"), games, trusted_keys().public_pem));
            }
            try {
                // A fresh counter for each round makes the numbering start at 0 again; the earlier
                // version above is installed with the real operations and uses up no numbers.
                auto result = install_package(package(c.version, "new"), games, trusted_keys().public_pem,
                                              killed_at(step, std::make_shared<int>(0)));
                ASSERT_TRUE(result) << result.error();
                completed = true;
            } catch (const Killed&) {}
            // Runs after the completed round too, so recovery must also leave a finished
            // installation as it is.
            recover_interrupted_installs(games);

            const auto [version, files] = in_use();
            const std::string where = std::string(c.what) + ", killed at step " + std::to_string(step);
            // When the same version is installed again the name cannot tell old from new, so the
            // files decide: the markers "old" and "new" differ, and a mix of both matches neither
            // tree.
            if (version == c.version && files == version_tree(c.version, "new")) {
                outcomes.insert("new");
            } else if (!c.installed_before.empty() && version == c.installed_before &&
                       files == version_tree(c.installed_before, "old")) {
                outcomes.insert("earlier");
            } else if (c.installed_before.empty() && version.empty()) {
                outcomes.insert("none");
            } else {
                ADD_FAILURE() << where << ": version in use " << version << " is not whole";
            }
            // Nothing but version folders is left: no staging folder, no backup, no empty game folder.
            std::set<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(games)) {
                for (const auto& inner : std::filesystem::directory_iterator(entry.path())) {
                    left.insert(inner.path().filename().string());
                }
            }
            // Both version names are allowed because a newer version stays beside the earlier one.
            // For a first installation installed_before is empty and matches no file name.
            for (const auto& name : left) {
                EXPECT_TRUE(name == c.version || name == c.installed_before) << where << ": left " << name;
            }
            // If no version survives, the game folder itself has to be gone as well, not just
            // emptied.
            EXPECT_EQ(std::filesystem::is_empty(games), version.empty()) << where;
        }
        // Both sides of the swap were reached: early kills keep what was there, late ones the new copy.
        EXPECT_TRUE(outcomes.count("new")) << c.what;
        EXPECT_TRUE(outcomes.count(c.installed_before.empty() ? "none" : "earlier")) << c.what;
    }
}

TEST_F(InstallRecovery, WhatWasWrittenIsFlushedBeforeItBecomesTheVersionInUse) {
    ASSERT_TRUE(install_package(package("1.0.0", "old"), games, trusted_keys().public_pem));
    std::vector<std::string> steps;
    FolderOps ops = real_folder_ops();
    // Staging folders carry the process id, so the name is rebuilt here and shown as "staging" to
    // keep the expected steps the same on each run.
    const std::string staging = ".tmp-" + std::to_string(::getpid());
    auto name = [&](const std::filesystem::path& path) {
        return path.filename() == staging ? std::string("staging") : path.filename().string();
    };
    // The real operation is copied into the capture before the member is replaced; calling
    // ops.flush from inside would call this function again without end.
    ops.flush = [&, flush = ops.flush](const std::filesystem::path& path) {
        steps.push_back("flush " + name(path));
        return flush(path);
    };
    ops.rename = [&, rename = ops.rename](const std::filesystem::path& from, const std::filesystem::path& to) {
        steps.push_back("rename " + name(from) + " " + name(to));
        return rename(from, to);
    };
    ASSERT_TRUE(install_package(package("1.0.0", "new"), games, trusted_keys().public_pem, ops));
    // The flush has to come before the first rename. Otherwise a power cut could leave the new
    // name in place over files whose contents never reached the disk.
    EXPECT_EQ(steps, (std::vector<std::string>{"flush staging", "rename 1.0.0 1.0.0.bak", "rename staging 1.0.0"}));
}

TEST_F(InstallRecovery, LeftoversAreSortedOutAndOnlyAStagingFolderARunningCopyHoldsStays) {
    write_file(games / "quiz" / "1.0.0.bak" / "marker.txt", "backup");  // version missing: restored
    write_file(games / "quiz" / "2.0.0" / "marker.txt", "current");     // beside its backup: backup goes
    write_file(games / "quiz" / "2.0.0.bak" / "marker.txt", "old");
    write_file(games / "quiz" / (".tmp-" + std::to_string(::getpid())) / "x", "mine");  // this process: goes
    write_file(games / "quiz" / ".tmp-1" / "x", "named after a live pid");              // held by no one: goes
    write_file(games / "quiz" / ".tmp-999999999.discarded" / "x", "ended");             // goes
    write_file(games / "quiz" / ".tmp-7" / "x", "a running copy's");                    // held: stays
    // The hold lasts as long as this object, so it must stay alive across the recovery below;
    // without it .tmp-7 would be cleared like .tmp-1.
    const auto held = hold_as_another_copy(games / "quiz" / ".tmp-7");
    ASSERT_TRUE(held);
    std::filesystem::create_directories(games / "empty");
    recover_interrupted_installs(games);
    EXPECT_EQ(folder_tree(games), (Tree{{"quiz", "/"},
                                        {"quiz/1.0.0", "/"},
                                        {"quiz/1.0.0/marker.txt", "backup"},
                                        {"quiz/2.0.0", "/"},
                                        {"quiz/2.0.0/marker.txt", "current"},
                                        {"quiz/.tmp-7", "/"},
                                        {"quiz/.tmp-7/x", "a running copy's"}}));

    // A link named like a backup leads elsewhere; it is never made a version.
    write_file(temp / "elsewhere" / "secret.txt", "not a game");
    std::filesystem::create_directories(games / "linked");
    std::filesystem::create_directory_symlink(temp / "elsewhere", games / "linked" / "1.0.0.bak");
    recover_interrupted_installs(games);
    // The status is taken without following links, so a link moved to 1.0.0 would be noticed even
    // if its target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(games / "linked" / "1.0.0")));
    EXPECT_TRUE(std::filesystem::is_symlink(games / "linked" / "1.0.0.bak"));
}

}  // namespace
}  // namespace tarvelo::install
