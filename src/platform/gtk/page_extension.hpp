#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace tarvelo::platform::gtk {

// Writes the page-mark extension the program carries into `folder` (once per build of it) and has
// `context` load it into every web process it starts; must come before the first one starts.
// Where it cannot be written the program says so: the pages' processes are then not known.
void load_page_mark_extension(WebKitWebContext* context, const std::filesystem::path& folder);

}  // namespace tarvelo::platform::gtk
