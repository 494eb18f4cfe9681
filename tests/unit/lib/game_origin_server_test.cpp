/*
 * Sends raw HTTP requests to a real loopback server whose handler serves the files of one game,
 * and checks which origins and which addresses it accepts. The fixture writes two games, "quiz"
 * and "other", into a temporary folder and binds the handler to "quiz" alone. A request path
 * carries the server's own prefix, then the game's token, then the game id and file. The tests
 * look at the raw text as well as the parsed answer, because a repeated header is easier to miss
 * once parsed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "lib/games/game_origin.hpp"
#include "platform/loopback_server.hpp"
#include "support/raw_http.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

const std::string kKey = "k3y";

// The origin of the game "quiz" as the program runs it: the app's pages and the game's own frames
// may read across origins, nobody else.
class GameOriginServer : public ::testing::Test {
protected:
    // The handler reads data_dir_ through this, so it works only while the fixture lives. The
    // manifests are written after the server has started, which is fine because no request is sent
    // before the test body runs.
    GameOriginServer()
        : data_dir_(folder_ / "data"),
          server_({"s3cr3t",
                   {"tarvelo://localhost"},
                   [this](const platform::HttpRequest& request) {
                       return serve_game_origin(request, kKey, "quiz", data_dir_);
                   },
                   true}) {
        folder_.write("data/games/quiz/1.0.0/manifest.json", "{}");
        folder_.write("data/games/other/1.0.0/manifest.json", "{\"other\":1}");
    }

    // The path must begin with a slash and go without the server's prefix. Text in extra goes in
    // as it is, so each header line in it must end with its own CRLF, or it would run into
    // Connection.
    std::string get(const std::string& path, const std::string& extra = "") {
        return exchange(server_.port(), "GET /s3cr3t" + path + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra +
                                            "Connection: close\r\n\r\n");
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

    // The order of these three members matters: the data folder's path is built from folder_, and
    // the server, declared last, is destroyed first, while the things its handler reads still
    // exist.
    TempFolder folder_;
    PathResult data_dir_;
    platform::LoopbackServer server_;
};

// Counts header lines in a lower-cased copy, since header names ignore case. The leading CRLF in
// the search text makes a match start at a line's beginning. The cast to unsigned char keeps bytes
// above 127 from reaching tolower as negative numbers.
std::size_t count_allow_origin(std::string raw) {
    std::transform(raw.begin(), raw.end(), raw.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t count = 0;
    for (auto at = raw.find("\r\naccess-control-allow-origin:"); at != std::string::npos;
         at = raw.find("\r\naccess-control-allow-origin:", at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(GameOriginServer, TheAppAndTheGamesOwnOriginMayReadAGameFileNoOtherOrigin) {
    const std::string path = "/" + game_token(kKey, "quiz") + "/quiz/manifest.json";
    // An empty second value means that the header must be absent. Port 9 on the same host is
    // refused because the port is part of an origin.
    const std::pair<std::string, std::string> cases[] = {
        {"tarvelo://localhost", "tarvelo://localhost"},
        {"http://" + host(), "http://" + host()},
        {"http://127.0.0.1:9", ""},
        {"https://example.com", ""},
        {"null", ""},
    };
    for (const auto& [origin, allowed] : cases) {
        std::string raw = get(path, "Origin: " + origin + "\r\n");
        // Browsers reject an answer with two of these headers, so exactly one is required, not at
        // least one.
        EXPECT_EQ(count_allow_origin(raw), allowed.empty() ? 0u : 1u) << origin;
        const RawResponse answer = parse_response(raw);
        // A foreign origin still gets 200: the missing header is what makes the browser withhold
        // the answer from the page.
        EXPECT_EQ(answer.status, 200) << origin;
        EXPECT_EQ(answer.header("access-control-allow-origin"), allowed) << origin;
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << origin;
    }
}

// A game knows its own address; that must not open any other game, not even on the other's token.
TEST_F(GameOriginServer, OnlyItsOwnGameOpensAndOnlyWithItsOwnToken) {
    const std::string quiz = game_token(kKey, "quiz");
    const std::string other = game_token(kKey, "other");
    EXPECT_NE(quiz, other);
    EXPECT_NE(quiz, game_token("another key", "quiz"));
    // An address without a token gives the model refusal that the cases below are compared with.
    std::string refused_raw = get("/quiz/manifest.json");
    const RawResponse refused = parse_response(refused_raw);
    EXPECT_EQ(refused.status, 404);
    std::string own = get("/" + quiz + "/quiz/manifest.json");
    EXPECT_EQ(parse_response(own).status, 200);
    // These cover another game's valid token, the wrong game behind the right token, an id spelt
    // with an escape (%71 is "q"), a token cut to 31 characters, an empty token, and paths that
    // stop before a file.
    const std::string cases[] = {
        "/" + other + "/other/manifest.json",
        "/" + quiz + "/other/manifest.json",
        "/" + quiz + "//other/manifest.json",
        "/" + quiz + "/%71uiz/manifest.json",
        "/" + quiz.substr(0, 31) + "/quiz/manifest.json",
        "//quiz/manifest.json",
        "/" + quiz + "/quiz",
        "/" + quiz,
    };
    for (const std::string& path : cases) {
        std::string raw = get(path);
        const RawResponse answer = parse_response(raw);
        EXPECT_EQ(answer.status, 404) << path;
        // Body and type must match the model refusal, so that the answer does not tell whether the
        // token, the game or the file was wrong.
        EXPECT_EQ(answer.body, refused.body) << path;
        EXPECT_EQ(answer.header("content-type"), refused.header("content-type")) << path;
    }
}

}  // namespace
}  // namespace tarvelo
