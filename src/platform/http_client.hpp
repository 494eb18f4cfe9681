#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/expected.hpp"

namespace tarvelo::platform {

// Plain GET requests in the background for the host's own use (the updater). Answers arrive on
// the event-loop thread. Redirects are not followed, so an address checked before the request is
// the one answered; a body longer than `limit` bytes fails the request.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual void fetch_text(const std::string& url, std::uint64_t limit,
                            std::function<void(Expected<std::string, std::string>)> done) = 0;

    struct Progress {
        std::function<void(std::optional<std::uint64_t> total)> started;
        std::function<void(std::uint64_t chunk)> received;
    };
    // Streams the body into `target`, which is created anew; a failure removes it.
    virtual void download(const std::string& url, const std::filesystem::path& target, std::uint64_t limit,
                          Progress progress, std::function<void(Expected<void, std::string>)> done) = 0;
};

}  // namespace tarvelo::platform
