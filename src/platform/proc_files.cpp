/*
 * Reads process records from a proc-style folder and follows their parent links to list what runs
 * below a given process. A record file is read into memory up to a bound and cut into a name and
 * fields, and its second field becomes one entry in a map from process to parent. The walk turns
 * that map round into lists of children and works down from the root. Nothing is kept between
 * calls, and a process whose record cannot be used is left out, not reported.
 */
#include "platform/proc_files.hpp"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

namespace tarvelo::platform {

namespace {

// Kernel status files are a few KiB; anything longer is not one and is read no further.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// More processes than any machine runs; a folder that lists more is not read further.
constexpr std::size_t kMaxProcesses = 1 << 20;

// The whole text must be a positive number: "12a", "0" and "" give nothing. This skips folder
// names such as "self", and a process whose parent is 0 gets no entry.
std::optional<long> number_of(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

// Each process's parent.
std::map<long, long> parents(const std::filesystem::path& proc) {
    std::map<long, long> table;
    std::error_code error;
    // The error_code forms do not throw; a failure ends the loop and keeps the entries gathered so
    // far.
    for (std::filesystem::directory_iterator it(proc, error), end; !error && it != end; it.increment(error)) {
        if (table.size() >= kMaxProcesses) break;
        const auto pid = number_of(it->path().filename().string());
        if (!pid) continue;
        // A process may exit between the listing and this read, so a missing record only skips it.
        const auto stat = read_stat(it->path() / "stat");
        if (!stat || stat->fields.size() < 2) continue;
        if (const auto parent = number_of(stat->fields[1])) table.emplace(*pid, *parent);
    }
    return table;
}

}  // namespace

std::optional<std::string> read_proc_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Files under /proc report a size of 0, so the text is read into a full-size buffer and then
    // cut to the bytes that came.
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<StatRecord> read_stat(const std::filesystem::path& file) {
    const auto text = read_proc_file(file);
    if (!text) return std::nullopt;
    const auto open = text->find('(');
    const auto close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    // "7 (a) b) S 1" gives the name "a) b" and the fields "S" and "1".
    StatRecord record{text->substr(open + 1, close - open - 1), {}};
    std::string_view rest = std::string_view(*text).substr(close + 1);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \n");
        record.fields.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    if (record.fields.empty()) return std::nullopt;
    return record;
}

std::vector<long> descendant_processes(const std::filesystem::path& proc, long root) {
    std::map<long, std::vector<long>> children;
    for (const auto& [pid, parent] : parents(proc)) children[parent].push_back(pid);
    std::vector<long> found;
    // Each process is taken once, even where a folder not written by the kernel lists a loop.
    std::set<long> seen{root};
    // A stack of processes whose children are still to be looked up. With 2 and 3 under 1, and 4
    // under 2, root 1 gives 2, 3, 4; the root itself is not listed.
    std::vector<long> next{root};
    while (!next.empty()) {
        const long pid = next.back();
        next.pop_back();
        const auto below = children.find(pid);
        if (below == children.end()) continue;
        for (long child : below->second) {
            if (!seen.insert(child).second) continue;
            found.push_back(child);
            next.push_back(child);
        }
    }
    return found;
}

}  // namespace tarvelo::platform
