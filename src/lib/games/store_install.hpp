#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/command_error.hpp"
#include "base/expected.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// The event that carries a store install's progress to the operator page:
// {"gameId", "phase": "download" | "install", "received", "total" (null when not announced)}.
inline constexpr std::string_view kStoreProgressEvent = "store://install-progress";

struct StoreInstallRequest {
    std::string game_id;   // the game the operator chose in the catalog
    std::string api_base;  // the online service's API root the page speaks to
    std::string token;     // the account's access token for that service
};

// The package's download address, or why the request is refused: the game id must be a valid
// one, the API root must lie on `service_origin` (the one service this program speaks to and
// sends the token to) and the token must fit in a header.
Expected<std::string, std::string> store_download_address(const StoreInstallRequest& request,
                                                          std::string_view service_origin);

// Downloads the chosen game's package straight into a locked file in `tmp/` (at most the
// downloaded-package limit, within `limits`, reporting progress), then installs it on the file
// worker only when it is that game's, and removes the file whatever happened. One at a time.
void install_from_store(platform::Desktop& desktop, StoreInstallRequest request, std::string_view service_origin,
                        const platform::TransferLimits& limits, std::string_view public_key_pem,
                        std::function<void(CommandOutcome)> done);

// Ends the store download under way, which then fails with "Установка отменена"; false when
// none is under way (an installation that has begun runs to its end).
bool cancel_store_install();

}  // namespace tarvelo
