#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace tarvelo::update {

// The platform key under which a release names its archive.
inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";
// A manifest is a few kilobytes; anything far larger is no manifest of ours.
inline constexpr std::size_t kManifestSizeLimit = 1 << 20;

// One release as the manifest offers it for this platform.
struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;
    std::string signature;  // the minisign signature file's text
};

// Dot-separated numbers compared from the left, a missing part counting as 0; a leading "v" and
// anything from the first "-" or "+" are ignored, so 1.2 equals 1.2.0 and 2.0.0-beta equals 2.0.0.
int compare_versions(std::string_view a, std::string_view b);

// The field of a release signature's trusted comment that names the release it signs, followed by
// its version ("tarvelo-version:1.2.3"); the comment's fields are separated by spaces or tabs.
inline constexpr std::string_view kSignedVersionField = "tarvelo-version:";

// The version that a trusted comment names, or none when no field, or more than one, names one.
std::optional<std::string> signed_release_version(std::string_view trusted_comment);

// Binds an offer to its signature, so that no older release can be offered under a newer number:
// the signed version must be the offered one, byte for byte, and newer than the running one.
Expected<void, std::string> check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                                                 std::string_view running_version);

// Addresses the updater may fetch: https, and plain http to the loopback host only when
// `allow_loopback_http` (the test build's service double).
bool is_allowed_update_address(std::string_view address, bool allow_loopback_http);

// Reads the manifest: {"version", "notes", "pub_date", "platforms": {"linux-x86_64": {"url",
// "signature"}}}. No offer when the release is not newer than `running_version`.
Expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view text,
                                                                       std::string_view running_version,
                                                                       bool allow_loopback_http);

}  // namespace tarvelo::update
