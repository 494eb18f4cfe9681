/*
 * Serves text fetches and downloads from a table that the test fills, without any network.
 * Requests are recorded before the table is looked up, so failed ones are logged too. A download
 * passes the error and size checks first, then reports its start, then goes chunk by chunk to the
 * caller's descriptor, which stays open. The completion callback runs before download returns,
 * except when a held answer parks it for the returned cancel function.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/http_client.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::testing {

// Answers from a table of addresses, at once; an address not in the table fails as no answer would.
// An answer that is held waits, after its first chunk, until the test cancels it.
class FakeHttpClient : public platform::HttpClient {
public:
    struct Answer {
        std::string body;
        bool tell_length = true;
        std::string error;  // fails the request with this text when set
        platform::DownloadError::Kind error_kind = platform::DownloadError::Kind::failed;
        bool held = false;
    };

    void fetch_text(const std::string& url, std::uint64_t limit,
                    std::function<void(Expected<std::string, platform::DownloadError>)> done) override {
        using Kind = platform::DownloadError::Kind;
        requests.push_back(url);
        const Answer* answer = find(url);
        if (!answer || !answer->error.empty()) {
            return done(unexpected(platform::DownloadError{answer ? answer->error_kind : Kind::failed,
                                                           answer ? answer->error : "нет ответа"}));
        }
        // A body exactly as long as the limit passes; only a longer one is refused.
        if (answer->body.size() > limit) {
            return done(unexpected(platform::DownloadError{Kind::too_large, "ответ слишком большой"}));
        }
        done(answer->body);
    }

    Cancel download(const platform::DownloadRequest& request, int fd, Progress progress,
                    std::function<void(Expected<void, platform::DownloadError>)> done) override {
        using Kind = platform::DownloadError::Kind;
        requests.push_back(request.url);
        tokens.push_back(request.bearer_token);
        limits.push_back(request.limits);
        const Answer* answer = find(request.url);
        if (!answer || !answer->error.empty()) {
            done(unexpected(platform::DownloadError{answer ? answer->error_kind : Kind::failed,
                                                    answer ? answer->error : "нет ответа"}));
            return [] {};
        }
        if (answer->body.size() > request.limit) {
            done(unexpected(platform::DownloadError{Kind::too_large, "ответ слишком большой"}));
            return [] {};
        }
        if (progress.started)
            progress.started(answer->tell_length ? std::optional<std::uint64_t>(answer->body.size()) : std::nullopt);
        // A body of 2500 bytes with a chunk of 1000 goes out as 1000, 1000 and 500. An empty body
        // skips the loop, so a held answer needs at least one byte to wait at all.
        for (std::size_t at = 0; at < answer->body.size(); at += chunk) {
            const std::size_t size = std::min(chunk, answer->body.size() - at);
            if (::write(fd, answer->body.data() + at, size) != static_cast<ssize_t>(size)) ADD_FAILURE() << "write";
            if (progress.received) progress.received(size);
            if (answer->held) {
                auto pending =
                    std::make_shared<std::function<void(Expected<void, platform::DownloadError>)>>(std::move(done));
                return [pending] {
                    if (!*pending) return;
                    // The slot is emptied before the call, so a second cancel, even one made from
                    // inside the callback, finds nothing and returns.
                    auto finish = std::exchange(*pending, {});
                    finish(unexpected(platform::DownloadError{Kind::cancelled, "скачивание отменено"}));
                };
            }
        }
        done({});
        return [] {};
    }

    std::map<std::string, Answer> answers;
    std::vector<std::string> requests;
    // Filled by downloads alone, as are the limits, so an index here matches requests only while
    // no text was fetched through the same client.
    std::vector<std::string> tokens;
    std::vector<platform::TransferLimits> limits;
    // Must stay above zero, or the download loop would not advance.
    std::size_t chunk = 1000;

private:
    const Answer* find(const std::string& url) const {
        auto found = answers.find(url);
        return found == answers.end() ? nullptr : &found->second;
    }
};

}  // namespace tarvelo::testing
