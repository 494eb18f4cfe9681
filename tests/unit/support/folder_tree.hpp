#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_folder.hpp"

namespace tarvelo::testing {

// Everything under a folder: each file's relative path with its content, each folder with "/".
inline std::map<std::string, std::string> folder_tree(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    if (!std::filesystem::exists(root)) return tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(item.path(), root).generic_string();
        tree[name] = item.is_directory() ? "/" : read_file(item.path());
    }
    return tree;
}

}  // namespace tarvelo::testing
