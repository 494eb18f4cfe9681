#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace tarvelo {

// A database of the pages' storage that could not be read and was moved aside whole, so that the
// web context starts a fresh one in its place and the old can still be recovered by hand.
struct StorageRepair {
    std::string kind;  // "media" (the pages' indexed databases) or "page" (page storage)
    std::filesystem::path moved_to;
};

// Looks at every database of the pages' storage under `web_storage` and moves each that is
// damaged (not a database, or failing its own check) with its journal files into a new folder
// "damaged-<time>" there. Must run before the web context opens them; a database it cannot judge
// (busy, unreadable) is left alone.
std::vector<StorageRepair> repair_web_storage(const std::filesystem::path& web_storage);

// What the repair at this start moved aside, kept for the console to report.
void remember_storage_repairs(std::vector<StorageRepair> repairs);
Json storage_repairs_cmd();

}  // namespace tarvelo
