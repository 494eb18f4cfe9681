#pragma once

#include <libsoup/soup.h>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/http_client.hpp"

namespace tarvelo::platform::gtk {

// GET requests over libsoup on the event loop, read chunk by chunk, so a long download never
// holds the windows, and each ends by its limits however slowly the server sends. Certificates
// are checked as the system's TLS backend checks them.
class SoupHttpClient final : public HttpClient {
public:
    SoupHttpClient();
    ~SoupHttpClient() override;

    void fetch_text(const std::string& url, std::uint64_t limit,
                    std::function<void(Expected<std::string, DownloadError>)> done) override;
    Cancel download(const DownloadRequest& request, int fd, Progress progress,
                    std::function<void(Expected<void, DownloadError>)> done) override;

private:
    GObjectPtr<SoupSession> session_;
    GObjectPtr<GCancellable> cancellable_;
};

}  // namespace tarvelo::platform::gtk
