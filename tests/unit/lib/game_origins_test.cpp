/*
 * Checks how games are handed listeners of their own, each on a separate port and so a separate
 * origin. The object under test starts a listener for each game found plus a number of spares, and
 * game_base gives the address under which one game's files are read. The tests take such addresses
 * apart, send real requests to the port named in them, and compare the list from origins() before
 * and after a game is added, refused or released.
 */
#include "lib/games/game_origins.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "lib/games/game_origin.hpp"
#include "support/raw_http.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace testing;

const std::string kKey = "k3y";

std::uint16_t port_of(const std::string& address) {
    const std::size_t colon = address.find(':', address.find("//"));
    return static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1)));
}

std::string origin_of(const std::string& base) { return base.substr(0, base.find('/', base.find("//") + 2)); }

// Each manifest holds its own game's id, so the body of an answer tells which game was served.
class GameOriginsTest : public ::testing::Test {
protected:
    GameOriginsTest() {
        for (const char* game : {"quiz", "karaoke"})
            folder_.write(std::string("data/games/") + game + "/1.0.0/manifest.json", game);
    }

    // The lambda holds its own copy of the data path, so it does not depend on the fixture. The
    // object is built directly in the caller's variable, with no move.
    GameOrigins start(std::size_t spares) {
        return GameOrigins(
            {kKey, {"tarvelo://localhost"}, [data = folder_ / "data"] { return PathResult(data); }, spares});
    }

    // What the listener of the address's origin answers for its path.
    RawResponse get(const std::string& address) {
        const std::string origin = origin_of(address);
        std::string raw = exchange(port_of(origin), "GET " + address.substr(origin.size()) + " HTTP/1.1\r\nHost: " +
                                                        origin.substr(7) + "\r\nConnection: close\r\n\r\n");
        return parse_response(raw);
    }

    TempFolder folder_;
};

TEST_F(GameOriginsTest, EveryGameHasAnOriginOfItsOwnThatOpensNoOtherGame) {
    GameOrigins origins(start(1));
    // One listener per game folder at start, and the spare.
    const std::vector<std::string> at_start = origins.origins();
    EXPECT_EQ(at_start.size(), 3u);
    const std::string quiz = origins.game_base("quiz").value();
    const std::string karaoke = origins.game_base("karaoke").value();
    EXPECT_NE(origin_of(quiz), origin_of(karaoke));
    // Asking again must give the same address, not use up another listener.
    EXPECT_EQ(origins.game_base("quiz"), quiz);
    // Both origins were already listed at start, so neither game was moved to a listener opened on
    // request.
    for (const std::string& base : {quiz, karaoke}) {
        EXPECT_EQ(std::count(at_start.begin(), at_start.end(), origin_of(base)), 1) << base;
    }
    EXPECT_EQ(get(quiz + "/manifest.json").body, "quiz");
    EXPECT_EQ(get(karaoke + "/manifest.json").body, "karaoke");
    // Karaoke's whole path, token and all, asked on quiz's origin: the answer of every refused address.
    const std::string swapped = origin_of(quiz) + karaoke.substr(origin_of(karaoke).size());
    const RawResponse refused = get(quiz + "/missing.json");
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(get(swapped + "/manifest.json").status, 404);
    EXPECT_EQ(get(swapped + "/manifest.json").body, refused.body);
}

TEST_F(GameOriginsTest, OnlyAnInstalledGameTakesAnOrigin) {
    GameOrigins origins(start(1));
    // This game has a version folder and a page but no manifest, so it does not count as
    // installed.
    folder_.write("data/games/half/1.0.0/screen/index.html", "");
    const std::vector<std::string> before = origins.origins();
    // Some of these would name a real folder if joined to the games path unchecked: "..",
    // "../games/quiz" and "quiz/1.0.0". "QUIZ" shows that case matters.
    for (const char* id : {"missing", "half", "", "..", "../games/quiz", "QUIZ", "quiz/1.0.0"}) {
        EXPECT_EQ(origins.game_base(id), std::nullopt) << id;
    }
    // A refused id must not use up the spare, or wrong ids could exhaust the origins that earlier
    // pages know.
    EXPECT_EQ(origins.origins(), before);
}

// Pages served earlier admit only the origins running then: a game installed later takes the
// oldest spare, which they know, and a new spare starts for the pages served from then on.
TEST_F(GameOriginsTest, AGameInstalledLaterTakesASpareThatEarlierPagesKnow) {
    // Two games and two spares make four origins. When "bingo" takes a spare and a new one starts,
    // there are five, hence the growth by exactly one below.
    GameOrigins origins(start(2));
    const std::vector<std::string> first_page = origins.origins();
    folder_.write("data/games/bingo/1.0.0/manifest.json", "bingo");
    const std::string bingo = origins.game_base("bingo").value();
    EXPECT_NE(std::find(first_page.begin(), first_page.end(), origin_of(bingo)), first_page.end());
    EXPECT_EQ(get(bingo + "/manifest.json").body, "bingo");
    const std::vector<std::string> second_page = origins.origins();
    EXPECT_EQ(second_page.size(), first_page.size() + 1);
    // No origin may vanish from the list, since pages served earlier still use them.
    for (const std::string& origin : first_page) {
        EXPECT_NE(std::find(second_page.begin(), second_page.end(), origin), second_page.end()) << origin;
    }
    // The set drops duplicates, so equal sizes mean that no origin is listed twice.
    const std::set<std::string> distinct(second_page.begin(), second_page.end());
    EXPECT_EQ(distinct.size(), second_page.size());
}

TEST_F(GameOriginsTest, ARemovedGameClosesItsOriginAndComesBackOnAFreshOne) {
    GameOrigins origins(start(1));
    const std::string quiz = origins.game_base("quiz").value();
    origins.release("quiz");
    // Releasing an id that holds no origin must leave the others alone.
    origins.release("never-taken");
    const std::vector<std::string> after = origins.origins();
    EXPECT_EQ(std::find(after.begin(), after.end(), origin_of(quiz)), after.end());
    EXPECT_EQ(get(quiz + "/manifest.json").status, 0);  // nothing listens there any more
    // The game's files are still on disk, so it can be opened again, but on another origin: the
    // old address must not come back to life.
    const std::string again = origins.game_base("quiz").value();
    EXPECT_NE(origin_of(again), origin_of(quiz));
    EXPECT_EQ(get(again + "/manifest.json").body, "quiz");
}

}  // namespace
}  // namespace tarvelo
