#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/http_client.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo::testing {

// Answers from a table of addresses, at once; an address not in the table fails as no answer would.
class FakeHttpClient : public platform::HttpClient {
public:
    struct Answer {
        std::string body;
        bool tell_length = true;
        std::string error;  // fails the request with this text when set
    };

    void fetch_text(const std::string& url, std::uint64_t limit,
                    std::function<void(Expected<std::string, std::string>)> done) override {
        requests.push_back(url);
        const Answer* answer = find(url);
        if (!answer || !answer->error.empty()) return done(unexpected(answer ? answer->error : "нет ответа"));
        if (answer->body.size() > limit) return done(unexpected(std::string("ответ слишком большой")));
        done(answer->body);
    }

    void download(const std::string& url, const std::filesystem::path& target, std::uint64_t limit, Progress progress,
                  std::function<void(Expected<void, std::string>)> done) override {
        requests.push_back(url);
        const Answer* answer = find(url);
        if (!answer || !answer->error.empty()) return done(unexpected(answer ? answer->error : "нет ответа"));
        if (answer->body.size() > limit) return done(unexpected(std::string("ответ слишком большой")));
        progress.started(answer->tell_length ? std::optional<std::uint64_t>(answer->body.size()) : std::nullopt);
        write_file(target, answer->body);
        for (std::size_t at = 0; at < answer->body.size(); at += chunk) {
            progress.received(std::min<std::uint64_t>(chunk, answer->body.size() - at));
        }
        done({});
    }

    std::map<std::string, Answer> answers;
    std::vector<std::string> requests;
    std::size_t chunk = 1000;

private:
    const Answer* find(const std::string& url) const {
        auto found = answers.find(url);
        return found == answers.end() ? nullptr : &found->second;
    }
};

}  // namespace tarvelo::testing
