#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo::platform {

// What the kernel tells of its processes under `proc` (the /proc folder; tests hand in one of
// their own). Every reader bounds what it reads and survives folders no kernel wrote.

// A kernel file, read up to a bound no kernel status file reaches.
std::optional<std::string> read_proc_file(const std::filesystem::path& file);

// A `stat` record: "pid (name) state ppid …". The name may hold spaces and brackets, so it ends at
// the last ')'; `fields` are those after it, the state first.
struct StatRecord {
    std::string name;
    std::vector<std::string> fields;
};
std::optional<StatRecord> read_stat(const std::filesystem::path& file);

// The processes below `root`: its children, theirs, and so on, each once.
std::vector<long> descendant_processes(const std::filesystem::path& proc, long root);

}  // namespace tarvelo::platform
