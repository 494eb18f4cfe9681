#pragma once

#include <string>
#include <vector>

#include "package_kit.hpp"

namespace tarvelo::testing {

// Two key pairs made once per test run: one the installer trusts, one it does not.
inline const KeyPair& trusted_keys() {
    static const KeyPair keys = generate_key_pair();
    return keys;
}
inline const KeyPair& stranger_keys() {
    static const KeyPair keys = generate_key_pair();
    return keys;
}

inline std::string manifest_json(const std::string& id, const std::string& version, const std::string& name = "Игра") {
    return R"({"id":")" + id + R"(","version":")" + version + R"(","name":")" + name +
           R"(","sdkVersion":"1.0","hostMinVersion":"0.1.0","screen":{"entry":"screen/index.html"}})";
}

// The smallest game that installs, plus whatever extra files a test adds.
inline std::vector<PackageFile> game_files(const std::string& id, const std::string& version,
                                           std::vector<PackageFile> extra = {}) {
    std::vector<PackageFile> files = {{"manifest.json", manifest_json(id, version)},
                                      {"screen/index.html", "<!doctype html><p>" + version + "</p>"}};
    files.insert(files.end(), extra.begin(), extra.end());
    return files;
}

}  // namespace tarvelo::testing
