#pragma once

#include <string_view>

namespace tarvelo::config {

// What differs between the programs one build makes: the release program, its end-to-end twin
// and the twin's next release (for the update tests). Each links exactly one definition.
struct ProgramBuild {
    std::string_view version;
    // The online service's origin ("https://host"); the update manifest lives on its host.
    std::string_view service_origin;
    // Standard Base64 of the minisign public-key text that every update must be signed with.
    std::string_view update_key;
    // Only test builds accept plain http to the loopback host (the service double).
    bool test_build = false;
};

ProgramBuild program_build();

}  // namespace tarvelo::config
