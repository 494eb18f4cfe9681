#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/expected.hpp"
#include "lib/serving/asset_table.hpp"
#include "lib/storage/data_scope.hpp"
#include "platform/loopback_server.hpp"

namespace tarvelo {

// The address forms the loopback file server answers, after its secret prefix.
inline constexpr std::string_view kFileRoute = "/file";      // + the file's absolute path, percent-encoded
inline constexpr std::string_view kBuiltinRoute = "/media";  // + "/" + the demo file's name

int refusal_status(ScopeRefusal refusal);

// Files below the data folder (resolved anew for every request) and the built-in demo media,
// read only. Safe to call from several threads at once.
platform::LoopbackHandler local_file_handler(std::function<Expected<std::filesystem::path, std::string>()> data_dir,
                                             const AssetTable& assets);

}  // namespace tarvelo
