#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvelo::platform {

// The machine's memory and the memory of a page's web process, as the kernel tells it under `proc`
// (the /proc folder; tests hand in one of their own). Sizes are in KiB, as the kernel writes them;
// nothing when the figure cannot be read.
std::optional<std::uint64_t> machine_memory_kib(const std::filesystem::path& proc);

// The memory the process `pid` has in RAM (VmRSS): what it alone maps, the libraries it shares
// with the other web processes counted whole, so that no other process that starts or ends moves
// it, as a proportional share (PSS) would move.
std::optional<std::uint64_t> resident_memory_kib(const std::filesystem::path& proc, long pid);

}  // namespace tarvelo::platform
