/*
 * Tests how the program finds the process that shows its page and tells whether that process is
 * stuck. A mark, made of a name and a descriptor number, is checked for shape and then looked for
 * among the open descriptors of the program's descendants. The found process's main-thread ticks
 * are fed over time to PageActivity, which judges the page busy, blocked or unknown. The process
 * tree is imitated in a temporary folder and the times are made up, so nothing depends on real
 * processes or waits.
 */
#include "platform/page_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/proc_files.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::platform {
namespace {

using std::chrono::milliseconds;
using testing::TempFolder;

const std::string kToken = "0123456789abcdef0123456789abcdef";
const PageMark kMark{std::string(kPageMarkPrefix) + kToken, 12};

// One process folder as the kernel lays it out: its record, its main thread's times, its descriptors.
void process(TempFolder& proc, long pid, long parent, const std::string& name, long user_ticks = 0,
             long system_ticks = 0) {
    const std::string id = std::to_string(pid);
    // The ticks must land in fields 14 and 15 of the record, user time and then system time, so
    // the filler values before them cannot be dropped.
    const std::string stat = id + " (" + name + ") S " + std::to_string(parent) + " 1 1 0 -1 4194560 100 0 0 0 " +
                             std::to_string(user_ticks) + " " + std::to_string(system_ticks) + " 0 0 20 0 1";
    proc.write(id + "/stat", stat);
    // The main thread's id equals the process id, hence the repeated number in the path.
    proc.write(id + "/task/" + id + "/stat", stat);
    std::filesystem::create_directories(proc / (id + "/fd"));
}
// A symbolic link may point at something that does not exist, so the kernel's text for a memory
// file can be used as the target unchanged.
void hold(TempFolder& proc, long pid, int fd, const std::string& target) {
    std::filesystem::create_symlink(target, proc / (std::to_string(pid) + "/fd/" + std::to_string(fd)));
}

TEST(PageProcess, AMarkHasTheShapeTheExtensionGivesIt) {
    EXPECT_EQ(page_mark(kMark.name, 12), kMark);
    // The second descriptor number is too large for an int and must be refused, not cut down. The
    // last name gives its length, 13 + 16 + 2 = 31, to keep the NUL and the letter after it.
    const struct {
        std::string name;
        std::int64_t fd;
    } refused[] = {
        {kMark.name, -1},
        {kMark.name, std::int64_t{1} << 40},
        {"tarvelo-page-0123", 3},                     // too short to be unguessable
        {"tarvelo-page-" + std::string(65, 'a'), 3},  // longer than any the extension makes
        {"tarvelo-page-0123456789ABCDEF0123", 3},     // upper case
        {"tarvelo-page-0123456789abcdef/../x", 3},
        {"WebKitSharedMemory", 3},
        {std::string("tarvelo-page-0123456789abcdef\0x", 31), 3},
    };
    for (const auto& mark : refused) EXPECT_EQ(page_mark(mark.name, mark.fd), std::nullopt) << mark.name;
}

// The page's process is the one below the program that holds its mark, whatever else runs: a
// spare web process started earlier, the network process, a sandbox launcher, another program's
// page, or one holding another page's mark.
TEST(PageProcess, ThePageIsTheProcessBelowTheProgramHoldingItsMark) {
    TempFolder proc;
    process(proc, 100, 1, "tarvelo");
    process(proc, 101, 100, "WebKitWebProcess");  // a spare, with a lower number
    process(proc, 102, 100, "WebKitNetworkProcess");
    process(proc, 103, 100, "bwrap");
    process(proc, 104, 103, "WebKitWebProcess");
    process(proc, 105, 100, "WebKitWebProcess");
    process(proc, 200, 1, "WebKitWebProcess");
    hold(proc, 101, 12, "/memfd:WebKitSharedMemory (deleted)");
    hold(proc, 105, 12, "/memfd:tarvelo-page-ffffffffffffffffffffffffffffffff (deleted)");
    hold(proc, 200, 12, "/memfd:" + kMark.name + " (deleted)");
    // So far only process 200 holds the mark, and it does not descend from 100.
    EXPECT_EQ(marked_process(proc.path(), 100, kMark), std::nullopt) << "another program's process is not ours";
    hold(proc, 104, 12, "/memfd:" + kMark.name + " (deleted)");
    // 104 is a grandchild, reached through the launcher 103, so looking at direct children would
    // not be enough.
    EXPECT_EQ(marked_process(proc.path(), 100, kMark), 104);
    EXPECT_TRUE(holds_mark(proc.path(), 104, kMark));
    // The name alone is not enough; it must be held at the descriptor number the mark gives.
    EXPECT_FALSE(holds_mark(proc.path(), 104, PageMark{kMark.name, 13}));
    EXPECT_FALSE(holds_mark(proc.path(), 105, kMark));
    EXPECT_FALSE(holds_mark(proc.path(), 999, kMark));
    EXPECT_EQ(marked_process(proc.path() / "missing", 100, kMark), std::nullopt);
}

TEST(PageProcess, ProcessFoldersNoKernelWroteAreSurvived) {
    TempFolder proc;
    // These two name each other as parent, which would keep a careless walk going for ever.
    process(proc, 10, 11, "bwrap");
    process(proc, 11, 10, "bwrap");
    // The first record never closes its name, and the second stops after the parent, which is
    // enough to place it below 10. A folder called "14x" is not a process number. For 15 the name
    // ends at the last parenthesis, so its parent is 99.
    proc.write("12/stat", "12 (broken");
    proc.write("13/stat", "13 (x) S 10");
    proc.write("14x/stat", "14 (y) S 10");
    proc.write("15/stat", "15 (a) S 10) S 99 1");  // a name that holds what looks like a record
    // A loop of parents is walked once; the name that looks like a record names another parent.
    EXPECT_EQ(descendant_processes(proc.path(), 10), (std::vector<long>{11, 13}));
    EXPECT_EQ(main_thread_ticks(proc.path(), 12), std::nullopt);
    EXPECT_EQ(main_thread_ticks(proc.path(), 13), std::nullopt);
    // The user time is not a number, so there is no total, even though the system time can be
    // read.
    proc.write("16/task/16/stat", "16 (z) R 1 1 1 0 -1 0 0 0 0 0 notanumber 4");
    EXPECT_EQ(main_thread_ticks(proc.path(), 16), std::nullopt);
}

TEST(PageProcess, AMainThreadsTimeIsItsUserAndSystemTicks) {
    TempFolder proc;
    // The name holds a space and parentheses, which would shift the fields if the record were
    // simply split at spaces. 250 + 17 gives 267.
    process(proc, 40, 1, "Web Content (x)", 250, 17);
    EXPECT_EQ(main_thread_ticks(proc.path(), 40), 267u);
}

struct Reading {
    int at_ms;
    long pid;
    std::uint64_t ticks;
};
// The readings are observed in order; pid and ticks are then the last reading, handed to judge at
// judged_at_ms.
struct ActivityCase {
    const char* what;
    std::vector<Reading> readings;
    int judged_at_ms;
    std::optional<long> pid;
    std::optional<std::uint64_t> ticks;
    PageState state;
};

TEST(PageProcess, ASilentPageIsBlockedOnlyWhenItsThreadUsedNoTimeForAWhile) {
    const int quiet = static_cast<int>(PageActivity::kQuiet.count());
    // What counts is the time since the ticks last changed, not since watching began. In the "one
    // tick lately" case the count stays at 500 through 8000 ms, but 501 at 10000 ms still means
    // busy. One millisecond short of the quiet spell is busy too, and without a process or its
    // ticks the state is unknown.
    const ActivityCase cases[] = {
        {"no time for the quiet spell",
         {{0, 7, 500}, {1000, 7, 500}, {2000, 7, 500}},
         quiet,
         7,
         500,
         PageState::blocked},
        {"a tick within it", {{0, 7, 500}, {1000, 7, 500}}, quiet, 7, 501, PageState::busy},
        {"running", {{0, 7, 500}, {1000, 7, 600}, {2000, 7, 700}}, quiet, 7, 800, PageState::busy},
        {"still, but not watched long enough", {{0, 7, 500}}, quiet - 1, 7, 500, PageState::busy},
        {"watched long ago, running since", {{0, 7, 500}, {9000, 7, 900}}, 10000, 7, 900, PageState::busy},
        {"long still, one tick lately", {{0, 7, 500}, {4000, 7, 500}, {8000, 7, 500}}, 10000, 7, 501, PageState::busy},
        {"a new process is not judged by the old one's readings", {{0, 7, 500}}, quiet, 8, 500, PageState::busy},
        {"no process", {{0, 7, 500}}, quiet, std::nullopt, std::nullopt, PageState::unknown},
        {"a process that cannot be read", {{0, 7, 500}}, quiet, 7, std::nullopt, PageState::unknown},
    };
    for (const ActivityCase& c : cases) {
        // A new object for each case, so readings do not carry over from one to the next.
        PageActivity activity;
        const auto start = PageActivity::Clock::time_point{} + std::chrono::hours(1);
        for (const Reading& r : c.readings) activity.observe(start + milliseconds(r.at_ms), r.pid, r.ticks);
        EXPECT_EQ(activity.judge(start + milliseconds(c.judged_at_ms), c.pid, c.ticks), c.state) << c.what;
    }
}

TEST(PageProcess, ForgottenReadingsTellNothing) {
    PageActivity activity;
    const auto start = PageActivity::Clock::time_point{} + std::chrono::hours(1);
    activity.observe(start, 7, 500);
    activity.forget();
    // The ticks are unchanged after a full quiet spell, but with no earlier reading to compare
    // them with the page must not be called blocked.
    EXPECT_EQ(activity.judge(start + PageActivity::kQuiet, 7, 500), PageState::busy);
}

}  // namespace
}  // namespace tarvelo::platform
