#pragma once

#include <string_view>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// Copies a file the operator chose into `media/` of the data folder and answers the copy's
// absolute path. Content already stored under that name is never replaced: identical content
// answers the stored file, different content gets a free name such as "name (2).ext". A picture
// too large to draw, or one whose size cannot be read, is refused (`image_header.hpp`).
CommandOutcome import_media_cmd(platform::Desktop& desktop, std::string_view source_path);

}  // namespace tarvelo
