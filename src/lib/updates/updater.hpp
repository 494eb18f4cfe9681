#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/expected.hpp"
#include "base/json.hpp"
#include "platform/desktop.hpp"
#include "update/update_manifest.hpp"

namespace tarvelo {

struct UpdaterSettings {
    std::string endpoint;    // the release manifest's address
    std::string public_key;  // Base64 of the minisign public-key text
    std::string running_version;
    bool allow_loopback_http = false;  // the test build's service double speaks plain http
    // How long a download may take; store downloads keep to the same limits.
    platform::TransferLimits download_limits;
};

// The application's own settings: the manifest on the online service's host, the compiled-in key.
// A test build takes lower download limits from TARVELO_TEST_DOWNLOAD_LIMITS, so that its tests
// wait for a slow download's failure and not for a quarter of an hour.
UpdaterSettings app_updater_settings();

// "<deadline ms> <floor window ms>": each value lowers `limits`' own (a shorter window asks the
// floor amount sooner); zero or a text of another form changes nothing.
platform::TransferLimits lowered_transfer_limits(platform::TransferLimits limits, const char* text);

// The event that carries a download's progress to the pages.
inline constexpr std::string_view kUpdaterProgressEvent = "updater://progress";

using UpdateCheckDone = std::function<void(Expected<std::optional<update::UpdateOffer>, std::string>)>;
using UpdateDone = std::function<void(Expected<void, std::string>)>;

// Asks the manifest for a release newer than the running one.
void check_for_update(platform::Desktop& desktop, const UpdaterSettings& settings, UpdateCheckDone done);

// Fetches the manifest again, and when it still offers `version` downloads its archive into the
// data folder's tmp/, reporting "Started", "Progress" and "Finished", verifies the signature
// before anything is unpacked and swaps the files in on the file worker.
void download_and_install_update(platform::Desktop& desktop, const UpdaterSettings& settings, std::string version,
                                 UpdateDone done);

// What the pages read of an offer.
Json update_offer_json(const update::UpdateOffer& offer, const std::string& running_version);

}  // namespace tarvelo
