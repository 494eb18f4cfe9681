#include "platform/machine_memory.hpp"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

namespace {

// Kernel status files are a few KiB; anything longer is not one and is read no further.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// More processes than any machine runs; a folder that lists more is not read further.
constexpr std::size_t kMaxProcesses = 1 << 20;

std::optional<std::string> read_small(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<std::uint64_t> number_at(std::string_view text) {
    const auto start = text.find_first_of("0123456789");
    if (start == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc{}) return std::nullopt;
    return value;
}

// The value of a "Name:   1234 kB" line of a kernel status file.
std::optional<std::uint64_t> field_kib(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(at, end - at);
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            return number_at(line.substr(name.size() + 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

struct Process {
    long parent = 0;
    std::string name;
};

// "pid (name) state ppid …": the name may hold spaces and brackets, so it ends at the last ')'.
std::optional<Process> read_process(const std::filesystem::path& folder) {
    const auto stat = read_small(folder / "stat");
    if (!stat) return std::nullopt;
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > stat->size()) {
        return std::nullopt;
    }
    const auto parent = number_at(std::string_view(*stat).substr(close + 4));
    if (!parent) return std::nullopt;
    return Process{static_cast<long>(*parent), stat->substr(open + 1, close - open - 1)};
}

std::optional<long> pid_of(const std::string& name) {
    long pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

// WebKit names its page processes so; the kernel keeps the first 15 bytes of a name.
bool is_web_process(std::string_view name) { return name.substr(0, 15) == std::string_view("WebKitWebProces"); }

std::map<long, Process> process_table(const std::filesystem::path& proc) {
    std::map<long, Process> processes;
    std::error_code error;
    for (std::filesystem::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
        if (processes.size() >= kMaxProcesses) break;
        const auto pid = pid_of(it->path().filename().string());
        if (!pid) continue;
        if (auto process = read_process(it->path())) processes.emplace(*pid, std::move(*process));
    }
    return processes;
}

}  // namespace

std::optional<std::uint64_t> machine_memory_kib(const std::filesystem::path& proc) {
    const auto text = read_small(proc / "meminfo");
    if (!text) return std::nullopt;
    const auto total = field_kib(*text, "MemTotal");
    if (!total || *total == 0) return std::nullopt;
    return total;
}

std::vector<long> child_processes(const std::filesystem::path& proc, long parent) {
    std::vector<long> children;
    for (const auto& [pid, process] : process_table(proc)) {
        if (process.parent == parent) children.push_back(pid);
    }
    return children;
}

std::optional<long> web_process_among(const std::filesystem::path& proc, const std::vector<long>& started) {
    if (started.empty()) return std::nullopt;
    const auto processes = process_table(proc);
    std::map<long, std::vector<long>> children;
    for (const auto& [pid, process] : processes) children[process.parent].push_back(pid);

    std::vector<long> below = started;
    // Each process is seen once, even where a folder not written by the kernel lists a loop.
    std::set<long> seen;
    for (std::size_t i = 0; i < below.size(); ++i) {
        const long pid = below[i];
        const auto process = processes.find(pid);
        if (process == processes.end() || !seen.insert(pid).second) continue;
        if (is_web_process(process->second.name)) return pid;
        const auto more = children.find(pid);
        if (more != children.end()) below.insert(below.end(), more->second.begin(), more->second.end());
    }
    return std::nullopt;
}

std::optional<std::uint64_t> resident_memory_kib(const std::filesystem::path& proc, long pid) {
    const auto status = read_small(proc / std::to_string(pid) / "status");
    return status ? field_kib(*status, "VmRSS") : std::nullopt;
}

}  // namespace tarvelo::platform
