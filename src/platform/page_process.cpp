/*
 * Finds the web process that belongs to a page and tells whether its main thread still runs.
 * `page_mark` checks the mark a page reports, `marked_process` searches the descendants of a root
 * process for its holder, and `main_thread_ticks` reads that process's used time. `PageActivity`
 * keeps such readings and compares them over the quiet time.
 */
#include "platform/page_process.hpp"

#include <algorithm>
#include <charconv>

#include "platform/proc_files.hpp"

namespace tarvelo::platform {

namespace {

// More descriptors than a process may hold on any machine this runs on.
constexpr std::int64_t kMaxDescriptor = 1 << 24;

// The whole field must be a number: "12x" and an empty field give nothing.
std::optional<std::uint64_t> ticks_of(const std::string& field) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<PageMark> page_mark(std::string_view name, std::int64_t fd) {
    // The range is checked on the 64-bit value, before the cast to int below could change it.
    if (fd < 0 || fd >= kMaxDescriptor || !name.starts_with(kPageMarkPrefix)) return std::nullopt;
    const std::string_view token = name.substr(kPageMarkPrefix.size());
    if (token.size() < 16 || token.size() > 64) return std::nullopt;
    if (!std::all_of(token.begin(), token.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return std::nullopt;
    return PageMark{std::string(name), static_cast<int>(fd)};
}

bool holds_mark(const std::filesystem::path& proc, long pid, const PageMark& mark) {
    std::error_code error;
    const auto target =
        std::filesystem::read_symlink(proc / std::to_string(pid) / "fd" / std::to_string(mark.fd), error);
    // The kernel shows a memory file as a removed file of that name.
    return !error && target.native() == "/memfd:" + mark.name + " (deleted)";
}

std::optional<long> marked_process(const std::filesystem::path& proc, long root, const PageMark& mark) {
    for (long pid : descendant_processes(proc, root)) {
        if (holds_mark(proc, pid, mark)) return pid;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> main_thread_ticks(const std::filesystem::path& proc, long pid) {
    const std::string id = std::to_string(pid);
    // The thread whose number equals the process's is the main one. The process's own stat file
    // adds up all its threads, so a busy helper thread would hide a blocked page.
    const auto stat = read_stat(proc / id / "task" / id / "stat");
    // The user and system times are the 12th and 13th fields after the name.
    if (!stat || stat->fields.size() < 13) return std::nullopt;
    const auto user = ticks_of(stat->fields[11]);
    const auto system = ticks_of(stat->fields[12]);
    if (!user || !system) return std::nullopt;
    return *user + *system;
}

void PageActivity::observe(Clock::time_point now, long pid, std::uint64_t ticks) {
    // Ticks of two processes cannot be compared, so a new pid starts the series afresh.
    if (!readings_.empty() && readings_.back().pid != pid) readings_.clear();
    readings_.push_back({now, pid, ticks});
    // One reading older than the quiet time is all a judgement needs.
    while (readings_.size() > 1 && now - readings_[1].at >= kQuiet) readings_.pop_front();
}

// Goes from the newest reading back to the first one at least `kQuiet` old. Ticks only add up, so
// an equal count means no counted time in between. With readings at 1, 2 and 3 s, a call at 4 s
// compares with the one at 1 s; a call at 3.5 s finds none old enough and says busy.
PageState PageActivity::judge(Clock::time_point now, std::optional<long> pid,
                              std::optional<std::uint64_t> ticks) const {
    if (!pid || !ticks) return PageState::unknown;
    for (auto it = readings_.rbegin(); it != readings_.rend(); ++it) {
        if (it->pid != *pid || now - it->at < kQuiet) continue;
        return it->ticks == *ticks ? PageState::blocked : PageState::busy;
    }
    return PageState::busy;
}

}  // namespace tarvelo::platform
