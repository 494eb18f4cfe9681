#pragma once

#include <filesystem>
#include <string_view>

namespace tarvelo {

// The content type of a game file by the extension of its final name (ASCII letter case aside);
// "application/octet-stream" for anything not in the table.
std::string_view content_type_for(const std::filesystem::path& path);

}  // namespace tarvelo
