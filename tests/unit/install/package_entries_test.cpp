#include "install/package_entries.hpp"

#include <gtest/gtest.h>

#include "package_kit.hpp"

namespace tarvelo::install {
namespace {

using testing::stored_zip;
using testing::ZipEntry;

TEST(PackageEntries, UnreadableArchivesAreRefusedWithTheirTexts) {
    const std::string one = stored_zip({{"a.txt", "abc"}});
    const std::string local_only = one.substr(0, 30 + 5 + 3);
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"zero bytes", "", "Пакет пуст или имеет неизвестный формат"},
        {"29 bytes", one.substr(0, 29), "Пакет пуст или имеет неизвестный формат"},
        {"text", "just some text that is long enough to hold a header", "Пакет пуст или имеет неизвестный формат"},
        {"empty archive", stored_zip({}), "Пакет пуст или имеет неизвестный формат"},
        {"data one byte short", local_only.substr(0, local_only.size() - 1),
         "Пакет повреждён: размер записи выходит за границы архива"},
        {"invalid name", stored_zip({{"\xff.txt", "x"}}), "Имя файла в пакете не является UTF-8"},
        {"compressed with invalid name", stored_zip({{"\xff.txt", "x", 8}}),
         "Запись «\xEF\xBF\xBD.txt» сжата (method=8), Tarvelo принимает только store-пакеты"},
        {"name past the end", one.substr(0, 32), "Пакет повреждён: имя записи выходит за границы архива"},
    };
    for (const auto& c : cases) {
        auto read = read_package_entries(c.file);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.error) << c.what;
    }
}

TEST(PackageEntries, TheWalkStopsQuietlyAtWhateverFollowsTheLastEntry) {
    const std::string local = stored_zip({{"a.txt", "abc"}}).substr(0, 38);
    for (const std::string& tail : {std::string(), std::string(29, 'P'), std::string("PK\x03\x04", 4),
                                    std::string(100, 'z'), stored_zip({{"a.txt", "abc"}}).substr(38)}) {
        const std::string file = local + tail;
        auto read = read_package_entries(file);
        ASSERT_TRUE(read) << read.error();
        ASSERT_EQ(read->size(), 1u);
        EXPECT_EQ((*read)[0].name, "a.txt");
        EXPECT_EQ((*read)[0].data, "abc");
    }
}

TEST(PackageEntries, DuplicatesAreKeptAndLookupsTakeTheFirst) {
    const std::string file = stored_zip({{"x", "1"}, {"y", "2"}, {"x", "3"}});
    auto read = read_package_entries(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ(find_entry(*read, "x")->data, "1");
    EXPECT_EQ(find_entry(*read, "X"), nullptr);
}

TEST(PackageEntries, RequiredEntriesAreLookedUpByExactNameInOrder) {
    struct Case {
        std::vector<std::string> names;
        std::string error;  // empty: passes
    };
    const Case cases[] = {
        {{"manifest.json", "screen/index.html", "TVPK.json"}, ""},
        {{"Manifest.json", "screen/index.html", "TVPK.json"}, "Пакет не содержит обязательный файл manifest.json"},
        {{"./manifest.json", "screen/index.html"}, "Пакет не содержит обязательный файл manifest.json"},
        {{"manifest.json", "screen\\index.html", "TVPK.json"}, "Пакет не содержит обязательный файл screen/index.html"},
        {{"manifest.json", "screen/index.html", "tvpk.json"}, "Пакет не содержит обязательный файл TVPK.json"},
    };
    for (const auto& c : cases) {
        PackageEntries entries;
        for (const auto& name : c.names) entries.push_back({name, ""});
        auto checked = check_required_entries(entries);
        EXPECT_EQ(checked ? std::string() : checked.error(), c.error);
    }
}

TEST(PackageEntries, NamesMustBeSafeRelativePaths) {
    const std::pair<std::string, bool> cases[] = {
        {"screen\\app.js", true},
        {"a/./b", true},
        {"./x", true},
        {"TVPK.json", true},
        {"..\\x", false},
        {"a//b", false},
        {"a/../b", false},
        {"/a", false},
        {"\\a", false},
        {"a/", false},
        {"", false},
        {"..", false},
        {std::string("a\0", 2), false},
    };
    for (const auto& [name, safe] : cases) {
        auto checked = check_entry_names({{"manifest.json", ""}, {name, ""}});
        EXPECT_EQ(bool(checked), safe) << name;
        if (!safe) {
            EXPECT_EQ(checked.error(), "Недопустимый путь в пакете: " + name);
        }
    }
}

}  // namespace
}  // namespace tarvelo::install
