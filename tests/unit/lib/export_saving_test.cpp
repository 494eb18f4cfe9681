/*
 * Follows a save from the page's call to the file on disk, with the test playing the operator at
 * the dialog. A call first decodes its data and then opens a save dialog; the reply stays open
 * until the dialog is answered, and the bytes are written after that. The fixture splits this into
 * start, which stops at the dialog, and choose, which answers it and lets the write finish, so a
 * test can look at the state in between.
 */
#include "lib/storage/export_saving.hpp"

#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

class ExportSaving : public ::testing::Test {
protected:
    ExportSaving() { desktop.downloads = folder.path() / "Загрузки"; }

    // Starts a save and runs it up to the open dialog.
    std::shared_ptr<RecordingReply> start(const Json& args) {
        auto reply = start_call(desktop, "save_export_file", args.dump());
        desktop.drain();
        return reply;
    }
    // The dialog is moved out and the list cleared before the answer, so the next save in the same
    // test again finds exactly one. A failed ASSERT leaves only this helper; the test body goes
    // on.
    void choose(std::optional<std::filesystem::path> path) {
        ASSERT_EQ(desktop.save_dialogs.size(), 1u);
        auto dialog = std::move(desktop.save_dialogs.front());
        desktop.save_dialogs.clear();
        dialog.answer(std::move(path));
        desktop.drain();
    }

    TempFolder folder;
    FakeDesktop desktop;
};

TEST_F(ExportSaving, WritesTheDecodedBytesWhereTheOperatorChose) {
    // The length is given because the text holds a zero byte: without it the string would end
    // after 11 of its 13 bytes.
    const std::string content("chat,\"csv\"\n\0\xff", 13);
    auto reply = start({{"filename", "chat-AB12-2026-03-05_0708.csv"},
                        {"dataB64", base64_encode(content)},
                        {"filterName", "CSV"},
                        {"filterExt", "csv"}});
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    const auto& options = desktop.save_dialogs[0].options;
    EXPECT_EQ(options.file_name, "chat-AB12-2026-03-05_0708.csv");
    EXPECT_EQ(options.folder, folder.path() / "Загрузки");
    ASSERT_TRUE(options.filter);
    EXPECT_EQ(options.filter->name, "CSV");
    EXPECT_EQ(options.filter->extensions, std::vector<std::string>{"csv"});
    EXPECT_EQ(reply->answers, 0) << "the call waits for the dialog";

    const auto target = folder.path() / "saved.csv";
    choose(target);
    EXPECT_EQ(reply->value, Json(target.string()).dump());
    EXPECT_EQ(read_file(target), content);
}

TEST_F(ExportSaving, ReplacesAnExistingFileWhole) {
    const auto target = folder.write("old.pdf", "a much longer previous content");
    auto reply = start({{"filename", "new.pdf"}, {"dataB64", base64_encode("%PDF")}});
    choose(target);
    EXPECT_EQ(reply->value, Json(target.string()).dump());
    EXPECT_EQ(read_file(target), "%PDF");
    // The one entry is old.pdf itself. The downloads folder is only named by the fixture and not
    // created, so it does not count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
}

TEST_F(ExportSaving, CancellingWritesNothingAndAnswersNull) {
    auto reply = start({{"filename", "x.zip"}, {"dataB64", ""}, {"filterName", "ZIP"}, {"filterExt", nullptr}});
    EXPECT_FALSE(desktop.save_dialogs[0].options.filter) << "one half of a filter is no filter";
    choose(std::nullopt);
    EXPECT_EQ(reply->value, "null");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 0);
}

TEST_F(ExportSaving, AnEmptyFileIsStillSaved) {
    auto reply = start({{"filename", "empty.csv"}, {"dataB64", ""}});
    choose(folder.path() / "empty.csv");
    EXPECT_EQ(reply->value, Json((folder.path() / "empty.csv").string()).dump());
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "empty.csv"));
}

TEST_F(ExportSaving, MalformedDataFailsBeforeAnyDialog) {
    // In turn: a line break inside, missing padding, stray bits before the padding (J is 9, binary
    // 001001, and its last two bits should be zero), the same with R before two signs, a space
    // inside, and padding in front.
    for (std::string data : {"QUJD\nREVG", "QUI", "QUJ=", "QR==", "QUJD RA==", "=QUJ"}) {
        auto reply = start({{"filename", "a.pdf"}, {"dataB64", data}});
        ASSERT_TRUE(reply->error) << data;
        EXPECT_EQ(reply->error->rfind("Некорректные данные файла: ", 0), 0u) << *reply->error;
        EXPECT_TRUE(desktop.save_dialogs.empty()) << data;
    }
}

TEST_F(ExportSaving, FailuresAfterTheDialogAreReported) {
    auto unwritable = start({{"filename", "a.pdf"}, {"dataB64", ""}});
    choose(folder.path() / "no such folder" / "a.pdf");
    ASSERT_TRUE(unwritable->error);
    EXPECT_EQ(unwritable->error->rfind("Не удалось сохранить файл: ", 0), 0u) << *unwritable->error;

    auto elsewhere = start({{"filename", "a.pdf"}, {"dataB64", ""}});
    ASSERT_EQ(desktop.save_dialogs.size(), 1u);
    // The dialog's own error is passed on without a prefix, and at once: no drain is needed before
    // the check.
    desktop.save_dialogs[0].answer(unexpected(std::string("не файл")));
    EXPECT_EQ(elsewhere->error, "не файл");
}

TEST(ExportFileName, SeparatorsAreDroppedSoTheDialogStaysInItsFolder) {
    EXPECT_EQ(offered_file_name("chat-1.csv"), "chat-1.csv");
    // Only the two slashes go; the dots on either side close up, two and two and one, which makes
    // five.
    EXPECT_EQ(offered_file_name("../../.bashrc"), ".....bashrc");
    EXPECT_EQ(offered_file_name("/etc/passwd"), "etcpasswd");
    EXPECT_EQ(offered_file_name(std::string("a\\b\0c", 5)), "abc");
}

}  // namespace
}  // namespace tarvelo
