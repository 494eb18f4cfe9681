/*
 * Builds small archives in memory and follows their entries through reading, lookup, the check for
 * required files and the check of names as paths. These steps compare names differently: reading
 * refuses names that lead to the same file, lookups want the exact bytes, and the path check
 * judges each name by itself. The raw cases rely on the stored ZIP layout, a 30-byte local header
 * followed by the name and the data, and cut the bytes at chosen points. The last two tests build
 * entry lists directly, without an archive.
 */
#include "install/package_entries.hpp"

#include <gtest/gtest.h>

#include "package_kit.hpp"

namespace tarvelo::install {
namespace {

using testing::stored_zip;
using testing::ZipEntry;

TEST(PackageEntries, UnreadableArchivesAreRefusedWithTheirTexts) {
    const std::string one = stored_zip({{"a.txt", "abc"}});
    // The first local entry alone: 30 bytes of header, 5 of the name "a.txt" and 3 of the data
    // "abc", 38 in all, without the central directory that follows it.
    const std::string local_only = one.substr(0, 30 + 5 + 3);
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    // Each cut lands in another region: 29 bytes cannot hold a header, 32 hold the header and 2 of
    // the 5 name bytes, 37 hold the name and 2 of the 3 data bytes. The compressed entry has an
    // invalid name too and is refused for its method, so the method is judged before the name's
    // encoding; its text shows the bad byte as U+FFFD, which is EF BF BD in UTF-8.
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
        // Has to stop the test, because the next line reads error(), which exists only after a
        // refusal.
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.error) << c.what;
    }
}

TEST(PackageEntries, TheWalkStopsQuietlyAtWhateverFollowsTheLastEntry) {
    const std::string local = stored_zip({{"a.txt", "abc"}}).substr(0, 38);
    // Once one entry has been read, nothing after it is an error: no bytes at all, 29 bytes that
    // are one short of a header, a bare local header signature with no header behind it, 100 bytes
    // without the signature, and the archive's own central directory. The same kinds of bytes at
    // the very start of a file are refused in the test above.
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

// The checks look an entry up by its name and the extraction writes each one where its name
// leads, so two entries that land on one file would be checked as one and installed as the other.
TEST(PackageEntries, TwoEntriesThatLandOnOneFileAreRefused) {
    const std::string same = "Пакет содержит две записи с именем ";
    const std::string one_file = "Пакет содержит две записи одного файла: ";
    struct Case {
        std::vector<std::string> names;
        std::string error;  // empty: read
    };
    // A repeated name is found even with another entry between the two. For the one-file text,
    // backslashes count as slashes and "." parts in the middle are dropped, so "a\.\b" becomes
    // "a/b"; both original spellings are shown, the earlier entry first. "a//c" beside "a/c" is
    // read, since check_entry_names refuses the empty part later.
    const Case cases[] = {
        {{"x", "y", "x"}, same + "«x»"},
        {{"TVPK.json", "manifest.json", "TVPK.json"}, same + "«TVPK.json»"},
        {{"screen/index.html", "screen\\index.html"}, one_file + "«screen/index.html» и «screen\\index.html»"},
        {{"img/b.png", "a", "img/./b.png"}, one_file + "«img/b.png» и «img/./b.png»"},
        {{"a\\.\\b", "a/b"}, one_file + "«a\\.\\b» и «a/b»"},
        // Two files on this system, a file and a folder, and names the later checks refuse.
        {{"Manifest.json", "manifest.json", "a", "a/b", "./x", "x", "a//c", "a/c"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<ZipEntry> zipped;
        for (const auto& name : c.names) zipped.push_back({name, "data of " + name});
        const std::string file = stored_zip(zipped);
        auto read = read_package_entries(file);
        EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.names.front();
        // Entries that were accepted must all still be there, none merged or left out.
        if (read) {
            EXPECT_EQ(read->size(), c.names.size());
        }
    }
}

TEST(PackageEntries, LookupsTakeTheEntryOfExactlyThatName) {
    const std::string file = stored_zip({{"x", "1"}, {"y", "2"}});
    auto read = read_package_entries(file);
    ASSERT_TRUE(read);
    // The result is a pointer to the entry, null when no name matches. Case counts, so "X" does
    // not find "x".
    EXPECT_EQ(find_entry(*read, "y")->data, "2");
    EXPECT_EQ(find_entry(*read, "X"), nullptr);
}

TEST(PackageEntries, RequiredEntriesAreLookedUpByExactNameInOrder) {
    struct Case {
        std::vector<std::string> names;
        std::string error;  // empty: passes
    };
    // The third case lacks both manifest.json and TVPK.json, and the text names manifest.json,
    // which fixes the order of the search. Neither "./" nor a backslash is normalised here,
    // although reading treats "screen\index.html" and "screen/index.html" as one file.
    const Case cases[] = {
        {{"manifest.json", "screen/index.html", "TVPK.json"}, ""},
        {{"Manifest.json", "screen/index.html", "TVPK.json"}, "Пакет не содержит обязательный файл manifest.json"},
        {{"./manifest.json", "screen/index.html"}, "Пакет не содержит обязательный файл manifest.json"},
        {{"manifest.json", "screen\\index.html", "TVPK.json"}, "Пакет не содержит обязательный файл screen/index.html"},
        {{"manifest.json", "screen/index.html", "tvpk.json"}, "Пакет не содержит обязательный файл TVPK.json"},
    };
    for (const auto& c : cases) {
        PackageEntries entries;
        // The data stays empty even in the case that passes: only presence is checked at this
        // step, not content.
        for (const auto& name : c.names) entries.push_back({name, ""});
        auto checked = check_required_entries(entries);
        EXPECT_EQ(checked ? std::string() : checked.error(), c.error);
    }
}

TEST(PackageEntries, NamesMustBeSafeRelativePaths) {
    // Both slashes separate parts. A "." part is allowed, while "..", an empty part and a leading
    // or trailing separator are refused, so a folder entry such as "a/" fails too. The last name
    // needs its explicit length, or the string would end before the zero byte and become plain
    // "a".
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
        // A good name stands first, so a check that looked only at the first entry would miss
        // every refusal.
        auto checked = check_entry_names({{"manifest.json", ""}, {name, ""}});
        EXPECT_EQ(bool(checked), safe) << name;
        if (!safe) {
            EXPECT_EQ(checked.error(), "Недопустимый путь в пакете: " + name);
        }
    }
}

}  // namespace
}  // namespace tarvelo::install
