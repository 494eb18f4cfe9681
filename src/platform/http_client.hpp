#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/expected.hpp"

namespace tarvelo::platform {

// How long a transfer may take. A server that sends a byte now and then would otherwise hold a
// download open for ever, since an idle time-out restarts with every byte.
struct TransferLimits {
    std::chrono::milliseconds deadline = std::chrono::minutes(15);      // the whole transfer, headers included
    std::uint64_t floor_bytes = 16 * 1024;                              // at least this much arrives …
    std::chrono::milliseconds floor_window = std::chrono::seconds(30);  // … in every such stretch
};

// Why a download ended without its whole body; `text` describes it and follows a prefix naming what
// was downloaded: the client's own message, as it wrote it, where the client failed. Where the
// network failed, the kind says how, so that no caller reads it from the message.
struct DownloadError {
    enum class Kind {
        failed,
        too_large,
        too_slow,
        past_deadline,
        cancelled,
        no_network,  // no network to reach anything with
        not_found,   // the server's name does not resolve
        no_answer,   // the server was not reached, refused or stopped answering
        bad_answer,  // the server answered, but not with what was asked for
    };
    Kind kind = Kind::failed;
    std::string text;
};

struct DownloadRequest {
    std::string url;
    std::string bearer_token;  // sent as the Authorization header when not empty
    std::uint64_t limit = 0;   // a longer body (or a longer announced length) fails the download
    TransferLimits limits;
};

// Plain GET requests in the background for the host's own use (the updater, store downloads).
// Answers arrive on the event-loop thread. Redirects are not followed, so an address checked
// before the request is the one answered; a body longer than `limit` bytes fails the request.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual void fetch_text(const std::string& url, std::uint64_t limit,
                            std::function<void(Expected<std::string, DownloadError>)> done) = 0;

    struct Progress {
        std::function<void(std::optional<std::uint64_t> total)> started;
        std::function<void(std::uint64_t chunk)> received;
    };
    // Ends the download it was given for with `DownloadError::Kind::cancelled`; harmless once the
    // download has ended. Called on the event-loop thread.
    using Cancel = std::function<void()>;
    // Streams the body into the open file `fd`, which the caller keeps open until `done` runs and
    // removes when the download failed.
    virtual Cancel download(const DownloadRequest& request, int fd, Progress progress,
                            std::function<void(Expected<void, DownloadError>)> done) = 0;
};

}  // namespace tarvelo::platform
