#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::install {

// Removes games/<id> with every version and leftover in it; links inside are removed as links.
Expected<void, std::string> uninstall_package(const std::filesystem::path& games, std::string_view id);

}  // namespace tarvelo::install
