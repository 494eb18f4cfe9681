/*
 * Reads memory figures out of the kernel's text files under `proc`. Both public functions load a
 * whole file, let `field_kib` find the named line and `number_at` parse its number. A failure at
 * any step comes back as an empty optional.
 */
#include "platform/machine_memory.hpp"

#include <charconv>
#include <string>
#include <string_view>

#include "platform/proc_files.hpp"

namespace tarvelo::platform {

namespace {

// Skips to the first digit and stops after the last: "   1234 kB" gives 1234. Text without digits,
// or a number too big for 64 bits, gives nothing.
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
        // The colon must follow directly, so a longer field name that merely begins with `name`
        // does not match.
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            return number_at(line.substr(name.size() + 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> machine_memory_kib(const std::filesystem::path& proc) {
    const auto text = read_proc_file(proc / "meminfo");
    if (!text) return std::nullopt;
    const auto total = field_kib(*text, "MemTotal");
    // A total of zero counts as unreadable, whereas `resident_memory_kib` passes a zero on.
    if (!total || *total == 0) return std::nullopt;
    return total;
}

std::optional<std::uint64_t> resident_memory_kib(const std::filesystem::path& proc, long pid) {
    const auto status = read_proc_file(proc / std::to_string(pid) / "status");
    return status ? field_kib(*status, "VmRSS") : std::nullopt;
}

}  // namespace tarvelo::platform
