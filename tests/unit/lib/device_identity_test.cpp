/*
 * Checks the device identifier kept in device.json: it is made on first use, kept while the file
 * is valid and replaced when it is not. Some tests go through the get_device_uid command, others
 * call the storage functions directly on a temporary folder.
 */
#include "lib/storage/device_identity.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

// The form of a random (version 4) UUID: the third group starts with 4 and the fourth with 8, 9, a
// or b.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

std::string device_file(std::string_view uid) {
    return R"({"device_uid": ")" + std::string(uid) + R"(", "created_at": "2020-01-01T00:00:00+00:00"})";
}

TEST(DeviceIdentity, FirstCallMakesAnIdentifierThatLaterCallsKeep) {
    TempFolder folder;
    FakeDesktop desktop;
    // The folder does not exist yet, so the first call has to create it as well as the file.
    desktop.data_folder = folder.path() / "not yet made";
    auto first = call(desktop, "get_device_uid", "{}");
    ASSERT_TRUE(first.value) << first.error.value_or("");
    const std::string uid = Json::parse(*first.value).get<std::string>();
    EXPECT_TRUE(std::regex_match(uid, kUuid)) << uid;
    EXPECT_EQ(call(desktop, "get_device_uid", "{}").value, first.value);

    const std::string stored = read_file(desktop.data_folder / "device.json");
    // Pins the file's exact layout: two-space indent, device_uid before created_at, and no newline
    // at the end.
    EXPECT_TRUE(std::regex_match(
        stored, std::regex("\\{\n  \"device_uid\": \"" + uid +
                           "\",\n  \"created_at\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+00:00\"\n\\}")))
        << stored;
}

TEST(DeviceIdentity, AValidStoredIdentifierIsAnsweredAndItsFileLeftAlone) {
    // Valid means 1 to 100 ASCII letters, digits or hyphens, in either case and not necessarily a
    // UUID. Member order, extra members and the content of created_at do not matter, as the third
    // case shows.
    const std::string cases[] = {device_file("ABC-123-xyz"), device_file(std::string(100, 'Z')),
                                 R"({"created_at": "x", "device_uid": "a", "other": [1, 2]})"};
    for (const auto& content : cases) {
        TempFolder folder;
        folder.write("device.json", content);
        auto answer = load_or_create_device_uid(folder.path());
        ASSERT_TRUE(answer) << content;
        EXPECT_EQ(read_device_file(content)->device_uid, answer->get<std::string>());
        EXPECT_EQ(read_file(folder.path() / "device.json"), content);
    }
}

TEST(DeviceIdentity, AnythingElseIsReplacedByAFreshIdentifier) {
    // The cases sit just outside those rules: 101 characters against the 100 accepted above, a
    // missing created_at, a number as identifier, a byte order mark before otherwise good JSON.
    const std::string cases[] = {
        device_file(std::string(101, 'a')),
        device_file("with_underscore"),
        device_file("with space"),
        device_file("ключ"),
        device_file(""),
        R"({"device_uid": "abc"})",
        R"({"device_uid": 5, "created_at": "x"})",
        "\xEF\xBB\xBF" + device_file("abc"),
        "not json",
        "",
    };
    for (const auto& content : cases) {
        TempFolder folder;
        folder.write("device.json", content);
        auto answer = load_or_create_device_uid(folder.path());
        ASSERT_TRUE(answer) << content;
        const std::string uid = answer->get<std::string>();
        EXPECT_TRUE(std::regex_match(uid, kUuid)) << content;
        EXPECT_EQ(read_device_file(read_file(folder.path() / "device.json"))->device_uid, uid) << content;
    }
}

TEST(DeviceIdentity, AFolderInPlaceOfTheFileFailsAndLeavesNoTemporaryFile) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "device.json" / "inside");
    auto answer = load_or_create_device_uid(folder.path());
    ASSERT_FALSE(answer);
    // Only the start of the text is fixed; rfind from position 0 tests for a prefix.
    EXPECT_EQ(answer.error().message.rfind("Не удалось сохранить идентификатор устройства: ", 0), 0u)
        << answer.error().message;
    // The one entry left is the device.json folder itself, so a leftover temporary file would make
    // the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(DeviceIdentity, AnUnresolvableDataFolderGivesItsOwnText) {
    FakeDesktop desktop;
    desktop.data_dir_error = "нет папки данных";
    EXPECT_EQ(call(desktop, "get_device_uid", "{}").error, "нет папки данных");
}

TEST(DeviceIdentity, CreationTimesAreUtcCalendarTexts) {
    // A time before 1970 is held at the epoch, so -86400 gives the same text as 0. The leap rule
    // is tested both ways: 2000 has a 29 February, while 4107542399 is the last second of February
    // 2100, on the 28th. The final case shows that the year may grow to five digits.
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "1970-01-01T00:00:00+00:00"},          {-86400, "1970-01-01T00:00:00+00:00"},
        {1772694489, "2026-03-05T07:08:09+00:00"}, {951782400, "2000-02-29T00:00:00+00:00"},
        {4107542399, "2100-02-28T23:59:59+00:00"}, {253402300800, "10000-01-01T00:00:00+00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(utc_timestamp(seconds), text) << seconds;
}

}  // namespace
}  // namespace tarvelo
