#include "platform/download_names.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

TEST(DownloadNames, ThePageNamesAFileNeverAPath) {
    struct Case {
        std::string suggested;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"вечер.json", "вечер.json"},
        {"../../.bashrc", "bashrc"},
        {"a/b\\c.json", "c.json"},
        {"..", "download"},
        {"", "download"},
        {"  . ", "download"},
        {std::string("a\0b\nc\x7f.json", 11), "abc.json"},
        {"-.json", "-.json"},
        {"tarvelo-program.json ", "tarvelo-program.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.saved) << c.suggested;
}

TEST(DownloadNames, ALongNameIsCutOnACharacterBoundaryAndKeepsItsExtension) {
    std::string title;
    for (int i = 0; i < 150; ++i) title += "ё";  // two bytes each
    const std::string saved = safe_download_name(title + ".json");
    EXPECT_LE(saved.size(), 200u);
    EXPECT_EQ(saved.substr(saved.size() - 5), ".json");
    EXPECT_EQ(saved, std::string(title.substr(0, 194)) + ".json");
}

TEST(DownloadNames, ACutNeverLeavesASpaceAtTheEndOrAnEmptyStem) {
    const std::string spaced = std::string(199, 'a') + " b";
    EXPECT_EQ(safe_download_name(spaced), std::string(199, 'a'));
    const std::string broken = std::string(300, '\x80') + ".json";
    EXPECT_EQ(safe_download_name(broken), "download.json");
}

class ReserveDownload : public ::testing::Test {
protected:
    tarvelo::testing::TempFolder temp;
    std::filesystem::path folder = temp.path() / "Загрузки";
};

TEST_F(ReserveDownload, TakenNamesAreNumberedAndNothingIsOverwritten) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "show.json") << "old";
    const auto first = reserve_download_path(folder, "show.json");
    const auto second = reserve_download_path(folder, "show.json");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, folder / "show (1).json");
    EXPECT_EQ(*second, folder / "show (2).json");
    std::ifstream old(folder / "show.json");
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
    EXPECT_EQ(std::filesystem::file_size(*first), 0u);
}

TEST_F(ReserveDownload, AMissingFolderIsMadeAndANameWithoutExtensionIsNumberedAtItsEnd) {
    EXPECT_EQ(*reserve_download_path(folder, "notes"), folder / "notes");
    EXPECT_EQ(*reserve_download_path(folder, "notes"), folder / "notes (1)");
    EXPECT_EQ(*reserve_download_path(folder, ".hidden"), folder / ".hidden");
}

TEST_F(ReserveDownload, ADanglingLinkIsATakenNameNotAWayOut) {
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(temp.path() / "elsewhere.json", folder / "show.json");
    EXPECT_EQ(*reserve_download_path(folder, "show.json"), folder / "show (1).json");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "elsewhere.json"));
}

TEST_F(ReserveDownload, DownloadsAtOnceNeverShareAName) {
    std::vector<std::filesystem::path> paths(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        threads.emplace_back([&, i] { paths[i] = *reserve_download_path(folder, "show.json"); });
    }
    for (auto& thread : threads) thread.join();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
}

TEST_F(ReserveDownload, AFolderThatCannotBeMadeIsAnError) {
    std::ofstream(temp.path() / "file") << "x";
    const auto answer = reserve_download_path(temp.path() / "file" / "sub", "show.json");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().rfind("папка загрузок недоступна: ", 0), 0u);
}

}  // namespace
}  // namespace tarvelo::platform
