// Builds a signed game package from a folder:
//   tarvelo_make_package <game-folder> <private-key.pem> <out.tvpk> [version]
// With a version, the manifest's "version" is replaced first, so one folder yields many versions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/json.hpp"
#include "package_kit.hpp"

namespace fs = std::filesystem;
using tarvelo::testing::PackageFile;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

// A build tool: an exception ends it with the runtime's message and a failure status, which is enough.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: tarvelo_make_package <game-folder> <private-key.pem> <out.tvpk> [version]\n";
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<PackageFile> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        files.push_back({fs::relative(item.path(), folder).generic_string(), read_file(item.path())});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (argc == 5) {
        for (auto& file : files) {
            if (file.name != "manifest.json") continue;
            auto manifest = tarvelo::Json::parse(file.data);
            manifest["version"] = argv[4];
            file.data = manifest.dump(2);
        }
    }
    const std::string package = tarvelo::testing::signed_package(files, read_file(argv[2]));
    std::ofstream(argv[3], std::ios::binary) << package;
    return 0;
}
