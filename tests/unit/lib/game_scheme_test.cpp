/*
 * Calls the function that turns a request path into a game's file directly, with no server
 * between. The path is split into a game id and a file below it, the newest version folder is
 * chosen, and the file is opened and answered with its type and a cache header. The fixture lays
 * out versions, odd names and a link to the outside; the tests check what is served, that refusals
 * look alike, and that links cannot lead out of the game, even while folders change. A last test
 * covers the table of content types by itself.
 */
#include "lib/games/game_scheme.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/content_types.hpp"
#include "support/response_body.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using testing::body_of;
using testing::TempFolder;
using testing::write_file;

// Refusals share this text, so the answer does not show why a path was turned down.
const std::string kNotFound = "Игра или файл не найдены";

class GameScheme : public ::testing::Test {
protected:
    // Two versions hold the same page with different text. Compared as text "1.10.0" sorts before
    // "1.9.0", so "<p>new</p>" comes back only if versions are compared as numbers.
    GameScheme() {
        const auto version = games / "quiz" / "1.9.0";
        write_file(version / "screen" / "index.html", "<p>old</p>");
        write_file(games / "quiz" / "1.10.0" / "screen" / "index.html", "<p>new</p>");
        const auto current = games / "quiz" / "1.10.0";
        write_file(current / "App.JS", "js");
        write_file(current / "page.htm", "htm");
        write_file(current / ".js", "dot");
        write_file(current / "data.tar.gz", "gz");
        write_file(current / "media" / "звук 1.wav", "wav");
        // The folder's name is literally "%2e%2e". It can be reached only through "%252e%252e",
        // decoded exactly once; a second round would turn it into "..".
        write_file(current / "%2e%2e" / "odd", "odd");
        write_file(temp / "secret.txt", "secret");
        // The link lies inside the game, its target outside; following it would hand out "secret".
        std::filesystem::create_symlink(temp / "secret.txt", current / "leak.txt");
        // A folder with only a staging directory has no version, so the game exists but has
        // nothing to serve.
        std::filesystem::create_directories(games / "empty-game" / ".tmp-1");
    }

    // The path is passed on still percent-encoded, as decoding is part of what is tested.
    platform::HttpResponse get(std::string path) {
        platform::HttpRequest request;
        request.path = std::move(path);
        return serve_game_file(request, PathResult(temp / "data"));
    }

    TempFolder temp;
    // Must stay below temp, from which it is initialised.
    std::filesystem::path games = temp / "data" / "games";
};

TEST_F(GameScheme, ServesTheVersionInUseWithItsHeaders) {
    auto response = get("/quiz/screen/index.html");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(body_of(response), "<p>new</p>");
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
    // Which origins may read a game file is the servers' to say: never every origin.
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0].name, "cache-control");
    EXPECT_EQ(response.headers[0].value, "no-cache");
}

TEST_F(GameScheme, PathsAreCheckedAfterOneRoundOfPercentDecoding) {
    // A doubled slash before the game id is accepted, though one further on is not. "%69" is "i",
    // so an escaped id is decoded before it is looked up.
    const std::pair<std::string, std::string> served[] = {
        {"//quiz/screen/index.html", "<p>new</p>"},
        {"/quiz/media/%D0%B7%D0%B2%D1%83%D0%BA%201.wav", "wav"},
        {"/qu%69z/App.JS", "js"},
        {"/quiz/%252e%252e/odd", "odd"},
    };
    for (const auto& [path, body] : served) {
        auto response = get(path);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(body_of(response), body) << path;
    }
    // In order: paths with no file, empty segments, a backslash, dot segments plain and escaped,
    // escaped separators, a NUL, a byte that is not UTF-8, broken escapes, ids with characters
    // that are not allowed, and finally valid paths that lead to a folder, a link, no file, no
    // version or no game.
    for (const std::string path : {"/",
                                   "/quiz",
                                   "/quiz/",
                                   "/quiz//screen/index.html",
                                   "/quiz/screen//index.html",
                                   "/quiz/screen/",
                                   "/quiz/screen\\index.html",
                                   "/quiz/./screen/index.html",
                                   "/quiz/screen/../screen/index.html",
                                   "/quiz/%2e%2e/quiz/1.9.0/screen/index.html",
                                   "/quiz/screen%2Findex.html",
                                   "/quiz/screen%5Cindex.html",
                                   "/quiz/screen/index.html%00",
                                   "/quiz/%FF",
                                   "/quiz/%zz",
                                   "/quiz/%2",
                                   "/Quiz/screen/index.html",
                                   "/qu_iz/screen/index.html",
                                   "/./screen/index.html",
                                   "/../quiz/screen/index.html",
                                   "/quiz/screen",
                                   "/quiz/leak.txt",
                                   "/quiz/missing.js",
                                   "/empty-game/x",
                                   "/absent/screen/index.html"}) {
        auto response = get(path);
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(response.body, kNotFound) << path;
        EXPECT_EQ(response.content_type, "text/plain; charset=utf-8") << path;
    }
}

TEST_F(GameScheme, AMissingGamesFolderIsCreatedAndAnUnusableOneAnswers500) {
    std::filesystem::remove_all(games);
    // The folder is made again during the request, but it is empty, so the game is not found and
    // the answer is still 404, not 500.
    EXPECT_EQ(get("/quiz/screen/index.html").status, 404);
    EXPECT_TRUE(std::filesystem::is_directory(games));
    platform::HttpRequest request;
    request.path = "/quiz/screen/index.html";
    // The resolver's own error text must not reach the client, so the 500 comes with no body, type
    // or headers.
    auto response = serve_game_file(request, PathResult(unexpected(std::string("no data folder"))));
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(response.content_type.empty());
    EXPECT_TRUE(response.headers.empty());
}

TEST_F(GameScheme, OnlyRegularFilesReachedWithoutAFinalLinkAreServed) {
    const auto current = games / "quiz" / "1.10.0";
    // The target is an ordinary file that is itself served, so this refusal comes from the final
    // link alone and not from where it leads.
    std::filesystem::create_symlink(current / "App.JS", current / "alias.js");
    ASSERT_EQ(::mkfifo((current / "pipe.js").c_str(), 0600), 0);
    // A FIFO would hold a blocking open until a writer came; it is opened without waiting, then refused.
    for (const std::string path : {"/quiz/alias.js", "/quiz/pipe.js", "/quiz/media"}) {
        EXPECT_EQ(get(path).status, 404) << path;
    }
}

// A local process swaps a folder of the game for a link to the outside while requests come: the
// check is made on the file actually opened, so the outside file is never served.
TEST_F(GameScheme, AFolderSwappedForALinkNeverLeadsOutside) {
    const auto current = games / "quiz" / "1.10.0";
    write_file(temp / "outside" / "index.html", "outside");
    const auto inside = current / "screen";
    const auto parked = current / "screen-real";
    std::atomic<bool> stop{false};
    // One round moves the real folder away, puts a link to the outside in its place, removes the
    // link and moves the folder back. A request may therefore meet the real folder, nothing, or
    // the link.
    std::thread swapper([&] {
        while (!stop) {
            std::filesystem::rename(inside, parked);
            std::filesystem::create_directory_symlink(temp / "outside", inside);
            std::filesystem::remove(inside);
            std::filesystem::rename(parked, inside);
        }
    });
    int served = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // A 404 is fine here, as the folder is missing for part of each round; only the outside text
    // is a failure.
    while (std::chrono::steady_clock::now() < until) {
        auto response = get("/quiz/screen/index.html");
        ASSERT_NE(body_of(response), "outside");
        served += response.status == 200;
    }
    // The flag must be set before the join, since the thread loops until it sees it.
    stop = true;
    swapper.join();
    // Without at least one success the loop would prove nothing: answering 404 throughout would
    // pass too.
    EXPECT_GT(served, 0);
}

TEST(ContentTypes, FollowTheFinalNamesExtension) {
    // Only the part after the last dot of the last name counts, in any case. "a.b/c" has its dot
    // in a folder, ".js" is a name with no extension, and "data.tar.gz" counts as "gz". Unlisted
    // extensions, "htm" among them, fall back to plain bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"a/App.JS", "text/javascript; charset=utf-8"},
        {"x.mjs", "text/javascript; charset=utf-8"},
        {"s.CSS", "text/css; charset=utf-8"},
        {"d.json", "application/json; charset=utf-8"},
        {"i.svg", "image/svg+xml"},
        {"i.jpeg", "image/jpeg"},
        {"s.wav", "audio/wav"},
        {"f.woff2", "font/woff2"},
        {"v.webm", "video/webm"},
        {"page.htm", "application/octet-stream"},
        {".js", "application/octet-stream"},
        {"data.tar.gz", "application/octet-stream"},
        {"noext", "application/octet-stream"},
        {"..", "application/octet-stream"},
        {"a.b/c", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace tarvelo
