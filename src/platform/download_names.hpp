#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::platform {

// The name a page's download is saved under: the last part of the suggested name, without control
// characters, leading dots or separators, at most 200 bytes with its extension kept; "download"
// when nothing is left. A page cannot name a path, a hidden file or a name the file system refuses.
std::string safe_download_name(std::string_view suggested);

// Creates an empty file in `folder` under the first free name of "name.ext", "name (1).ext",
// "name (2).ext"… and answers its path. Each name is taken by an exclusive create, so nothing that
// is there is overwritten and two downloads at once never share a file. The folder is made when
// missing; after 999 taken names the answer is an error.
Expected<std::filesystem::path, std::string> reserve_download_path(const std::filesystem::path& folder,
                                                                   std::string_view name);

}  // namespace tarvelo::platform
