#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "lib/game_scheme.hpp"
#include "platform/loopback_server.hpp"
#include "support/raw_http.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

// The app's pages read game files across origins; a browser refuses any answer that carries the
// cross-origin header twice, so the game's own header must be the only one.
TEST(GameOriginServer, AnswersTheAppsPagesWithOneCrossOriginHeader) {
    TempFolder folder;
    folder.write("data/games/quiz/1.0.0/manifest.json", "{}");
    const PathResult data_dir(folder / "data");
    platform::LoopbackServer server({"s3cr3t", "tarvelo://localhost", [&](const platform::HttpRequest& request) {
                                         return platform::LoopbackAnswer::from(serve_game_file(request, data_dir));
                                     }});
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    std::string raw = exchange(server.port(), "GET /s3cr3t/quiz/manifest.json HTTP/1.1\r\nHost: " + host +
                                                  "\r\nOrigin: tarvelo://localhost\r\nConnection: close\r\n\r\n");
    std::string lower = raw;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t count = 0;
    for (auto at = lower.find("\r\naccess-control-allow-origin:"); at != std::string::npos;
         at = lower.find("\r\naccess-control-allow-origin:", at + 1)) {
        ++count;
    }
    const RawResponse answer = parse_response(raw);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(answer.header("access-control-allow-origin"), "*");
}

}  // namespace
}  // namespace tarvelo
