/*
 * Checks how the console's program is copied to disk from the messages it sends to the stage, and
 * how a start learns whether the page's own storage held the program before. Messages go through
 * keep_program_from_sync, the desktop is drained, and the result is read from two places: the
 * files in the data folder and the events telling the console how the save went. The storage mark
 * is tested through its command alone, where each answer depends on the calls made before it.
 */
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "lib/storage/program_copy.hpp"
#include "support/folder_tree.hpp"
#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

const Json kProgram = Json::parse(R"({"id":"show-1","title":"Свадьба","blocks":[{"type":"pause","label":"Перерыв"}]})");

// A message of the console to the stage as the page's bridge sends it.
std::string stage_message(const std::string& command, const Json& payload) {
    return Json{{"command", command}, {"payload", payload}}.dump();
}

// The show can be null or a list as well as a program, which lets the refusal cases reuse an
// otherwise complete sync.
std::string sync_of(const Json& show) {
    return stage_message("tarvelo:showLoaded", Json{{"showId", "show-1"}, {"show", show}, {"index", 0}});
}

class ProgramCopy : public ::testing::Test {
protected:
    // Names the data folder without creating it, so a save has to manage with a folder that may
    // not be there yet.
    void SetUp() override { desktop.data_folder = temp / "data"; }
    // The defaults describe a message that is accepted, so a test names just what differs.
    // Draining before returning lets the caller look at files and events at once.
    void send(std::string_view payload, const platform::Caller& sender = kOperatorPage,
              std::string_view event = kStageCommandEvent) {
        keep_program_from_sync(desktop, sender, event, payload);
        desktop.drain();
    }
    // The payloads of the copy's own events in the order sent; other events of the desktop are
    // left out.
    std::vector<std::string> words() const {
        std::vector<std::string> said;
        for (const auto& [event, payload] : desktop.events) {
            if (event == kProgramCopyEvent) said.push_back(payload);
        }
        return said;
    }

    TempFolder temp;
    FakeDesktop desktop;
};

TEST_F(ProgramCopy, TheConsolesSyncIsKeptOnDiskAndTheConsoleIsToldItGotThere) {
    send(sync_of(kProgram));
    // Comparing the whole tree, not one file, also shows that no temporary file stays beside the
    // copy.
    EXPECT_EQ(folder_tree(desktop.data_folder),
              (std::map<std::string, std::string>{{"program.json", kProgram.dump()}}));
    EXPECT_EQ(words(), std::vector<std::string>{R"({"error":null})"});
    // The command answers the stored text as a JSON string, not as an object, hence the dump
    // inside a dump: {"id":...} comes back as "{\"id\":...".
    EXPECT_EQ(call(desktop, "stored_program", "{}").value, Json(kProgram.dump()).dump());
}

TEST_F(ProgramCopy, OnlyTheOperatorWindowsProgramSyncIsKept) {
    struct Case {
        const char* what;
        std::string payload;
        platform::Caller sender = kOperatorPage;
        std::string_view event = kStageCommandEvent;
    };
    // The first rows keep a good payload and change the sender or the event; the later ones keep
    // the sender and spoil the payload. The second row shows that the label "operator" is not
    // enough when the caller has no window.
    const Case cases[] = {
        {"the stage window's message", sync_of(kProgram), kStagePage},
        {"a page without a window", sync_of(kProgram), platform::Caller{"operator", std::nullopt}},
        {"another event", sync_of(kProgram), kOperatorPage, "stage-closed"},
        {"another command", stage_message("tarvelo:stepChanged", Json{{"index", 1}})},
        {"a sync without a program", sync_of(nullptr)},
        {"a program that is no object", sync_of(Json::array())},
        {"a sync without a payload", Json{{"command", "tarvelo:showLoaded"}}.dump()},
        {"no JSON", "{\"command\":\"tarvelo:showLoaded\",\"payload\":{\"show\":{"},
        {"a list", "[1,2]"},
    };
    // A refused message is dropped silently: no file and no error event. The desktop is shared by
    // the rows, so a file or event left by one would fail the following ones too.
    for (const auto& each : cases) {
        send(each.payload, each.sender, each.event);
        EXPECT_FALSE(std::filesystem::exists(desktop.data_folder / "program.json")) << each.what;
        EXPECT_TRUE(words().empty()) << each.what;
    }
}

TEST_F(ProgramCopy, ASaveThatCannotBeMadeIsReportedAndLeavesTheLastCopy) {
    send(sync_of(kProgram));
    // Drops the report of the successful save, so that the words compared below are those of the
    // three failures.
    desktop.events.clear();

    Json huge = kProgram;
    // The label alone fills the limit, and the JSON around it takes the whole program over.
    huge["blocks"][0]["label"] = std::string(kProgramCopyLimit, 'x');
    send(sync_of(huge));
    // Too long to be read at all.
    huge["blocks"][0]["label"] = std::string(kProgramCopyLimit + 2 * 1024 * 1024, 'x');
    send(sync_of(huge));
    // Stays set from here on, so this case has to come last. The desktop's text is passed on after
    // the common prefix.
    desktop.data_dir_error = "папка данных недоступна";
    send(sync_of(kProgram));

    EXPECT_EQ(words(), (std::vector<std::string>{
                           R"({"error":"Программа не сохранена на диск: программа слишком большая"})",
                           R"({"error":"Программа не сохранена на диск: программа слишком большая"})",
                           R"({"error":"Программа не сохранена на диск: папка данных недоступна"})",
                       }));
    // Three failed saves later the file still holds the first program byte for byte, so a failure
    // may neither truncate nor remove it.
    EXPECT_EQ(read_file(temp / "data" / "program.json"), kProgram.dump());
}

// The expected answer as text; an empty error stands for null, the form of an answer without a
// failure.
std::string mark_answer(bool held, const std::string& error = {}) {
    return Json{{"held", held}, {"error", error.empty() ? Json(nullptr) : Json(error)}}.dump();
}

// The answer is what the start before said, so only a page storage once found holding the
// program and then found without it reads as emptied, and only once.
TEST_F(ProgramCopy, ThePageStorageMarkAnswersWhatTheStartBeforeSaid) {
    // Each pair is what the page reports now and what must be answered about the time before.
    // Traced: false finds no mark, so false; true finds none and sets it, so false; true finds it,
    // so true; false still finds it and removes it, so true; the last false finds nothing again.
    const std::pair<const char*, bool> starts[] = {
        {R"({"holds":false})", false}, {R"({"holds":true})", false},  {R"({"holds":true})", true},
        {R"({"holds":false})", true},  {R"({"holds":false})", false},
    };
    for (const auto& [args, held] : starts) {
        EXPECT_EQ(call(desktop, "page_storage_held", args).value, mark_answer(held)) << args;
    }
    // The series ended without the program, so no mark remains. The next call with true writes it,
    // an empty file whose presence is the whole message.
    EXPECT_EQ(folder_tree(desktop.data_folder), (std::map<std::string, std::string>{}));
    EXPECT_EQ(call(desktop, "page_storage_held", R"({"holds":true})").value, mark_answer(false));
    EXPECT_EQ(folder_tree(desktop.data_folder), (std::map<std::string, std::string>{{"page-storage-held", ""}}));
}

// A mark that cannot be removed loses nothing of what the start before said: the emptied page
// storage is still told, and the failure is named beside it. (Writing one on a full disk: FullDisk.)
TEST_F(ProgramCopy, AMarkThatCannotBeRemovedStillAnswersWhatTheStartBeforeSaid) {
    // A folder with something in it takes the mark's place: it exists, so it reads as a mark, but
    // a plain remove fails on a folder that is not empty.
    std::filesystem::create_directories(desktop.data_folder / "page-storage-held" / "in-the-way");
    const auto answer = Json::parse(call(desktop, "page_storage_held", R"({"holds":false})").value.value_or("{}"));
    EXPECT_EQ(answer["held"], true);
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with("Не удалось записать отметку памяти страницы: "))
        << answer.dump();
}

}  // namespace
}  // namespace tarvelo
