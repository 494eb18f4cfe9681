#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvelo::platform {

// The machine's memory and the memory of the web views' processes, as the kernel tells it under
// `proc` (the /proc folder; tests hand in one of their own). Sizes are in KiB, as the kernel
// writes them; nothing when the figure cannot be read.
std::optional<std::uint64_t> machine_memory_kib(const std::filesystem::path& proc);

// The resident memory of every web process started below `self` (directly or through a sandbox
// launcher), summed; nothing when there is none.
std::optional<std::uint64_t> web_processes_memory_kib(const std::filesystem::path& proc, long self);

}  // namespace tarvelo::platform
