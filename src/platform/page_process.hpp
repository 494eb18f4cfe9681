#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::platform {

// WebKitGTK names no process of a view, and a sandboxed page sees only the process numbers of its
// own namespace. So the program's extension, loaded into every web process of the app's pages,
// holds a memory file open under a random name for the process's life and tells the page's view
// that name and its descriptor: the one process among the program's own that holds it is the page's.
// Nothing else can carry that mark, and a number the kernel gave again to another process cannot
// pass for the page's.
inline constexpr std::string_view kPageMarkMessage = "tarvelo-page-process";
inline constexpr std::string_view kPageMarkPrefix = "tarvelo-page-";

struct PageMark {
    std::string name;
    int fd = -1;
    bool operator==(const PageMark&) const = default;
};

// The mark a page's message names, when it has the mark's shape: the prefix, then 16 to 64
// lower-case hex digits, and a descriptor number a process can hold.
std::optional<PageMark> page_mark(std::string_view name, std::int64_t fd);

// Whether process `pid` holds `mark`, as the kernel tells under `proc` (tests hand in a folder of
// their own).
bool holds_mark(const std::filesystem::path& proc, long pid, const PageMark& mark);

// The process below `root` that holds `mark`, if one does.
std::optional<long> marked_process(const std::filesystem::path& proc, long root, const PageMark& mark);

// The processor time a process's main thread has used, in the kernel's clock ticks. The page's
// own script, its layout and its painting run on that thread.
std::optional<std::uint64_t> main_thread_ticks(const std::filesystem::path& proc, long pid);

// Whether a silent page is blocked or busy, from its main thread's processor time. A page whose
// thread runs (a long script, a huge image being decoded on a loaded machine) may yet finish and
// answer; one that waits on a lock or was stopped uses no time at all and never comes back.
enum class PageState { blocked, busy, unknown };

class PageActivity {
public:
    using Clock = std::chrono::steady_clock;
    // How long the thread must have used no time to count as blocked: a page's heartbeat timer
    // alone wakes it several times a second.
    static constexpr std::chrono::milliseconds kQuiet{3000};

    // A reading of process `pid`'s main thread at `now`.
    void observe(Clock::time_point now, long pid, std::uint64_t ticks);
    // The page's process is gone or not known: earlier readings say nothing of the next one.
    void forget() { readings_.clear(); }
    // The page's state at `now`, given its process's reading then (nothing when it has none).
    // Busy, too, while the process has not been watched long enough to tell.
    PageState judge(Clock::time_point now, std::optional<long> pid, std::optional<std::uint64_t> ticks) const;

private:
    struct Reading {
        Clock::time_point at;
        long pid;
        std::uint64_t ticks;
    };
    std::deque<Reading> readings_;
};

}  // namespace tarvelo::platform
