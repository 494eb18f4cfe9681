#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tarvelo::platform::gtk {

// Saves what the app's own pages offer as a download (a program file) into the user's Downloads
// folder under a free name, so a second save of one name neither fails nor overwrites the first.
// Only the pages' own object addresses (`blob:` + `app_origin`) are saved; any other download that
// reaches the app's web views is cancelled.
void route_app_downloads(WebKitWebContext* context, const std::string& app_origin);

}  // namespace tarvelo::platform::gtk
