/*
 * Tests installing a game from the store: first how the download address is built or refused, then
 * the whole install with a fake HTTP client. An install checks the request, downloads to the tmp
 * folder while sending progress events, and unpacks the package into the games folder. Its answer
 * arrives through a callback once the desktop is drained. One install may run at a time in the
 * process, so the cancel test has to finish what it started before it ends.
 */
#include "lib/games/store_install.hpp"

#include <gtest/gtest.h>

#include "support/fake_desktop.hpp"
#include "support/fake_http_client.hpp"
#include "support/folder_tree.hpp"
#include "support/game_packages.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;
using Kind = platform::DownloadError::Kind;

// The origin the service is expected at; the addresses below are built from it so that requests
// and expected answers agree.
const std::string kOrigin = "https://service.tarvelo.example";
const std::string kBase = kOrigin + "/api/v1";
const std::string kQuizUrl = kBase + "/games/app.tarvelo.quiz/download";

TEST(StoreDownloadAddress, OnlyTheServiceOriginAValidIdAndAHeaderSafeToken) {
    struct Case {
        StoreInstallRequest request;
        std::string answer;  // the address, or the refusal
    };
    // Accepted bases may end in slashes, which are dropped, and may have no path. For the token, a
    // line break, a space and a length of 4097 characters are each refused.
    const Case cases[] = {
        {{"app.tarvelo.quiz", kBase, "tok-1"}, kQuizUrl},
        {{"app.tarvelo.quiz", kBase + "//", ""}, kQuizUrl},
        {{"app.tarvelo.quiz", kOrigin, "t"}, kOrigin + "/games/app.tarvelo.quiz/download"},
        {{"../etc", kBase, "t"}, "Некорректный gameId «../etc»"},
        {{"app/x", kBase, "t"}, "Некорректный gameId «app/x»"},
        // A look-alike host, another scheme, a query or a fragment never carry the token away.
        {{"app.tarvelo.quiz", kOrigin + ".evil.example/api/v1", "t"},
         "Магазин недоступен по адресу «https://service.tarvelo.example.evil.example/api/v1»"},
        {{"app.tarvelo.quiz", "http://service.tarvelo.example/api/v1", "t"},
         "Магазин недоступен по адресу «http://service.tarvelo.example/api/v1»"},
        {{"app.tarvelo.quiz", kBase + "?next=", "t"}, "Магазин недоступен по адресу «" + kBase + "?next=»"},
        {{"app.tarvelo.quiz", kBase + "#x", "t"}, "Магазин недоступен по адресу «" + kBase + "#x»"},
        {{"app.tarvelo.quiz", kBase, "a\r\nX-Other: 1"}, "Некорректный токен доступа"},
        {{"app.tarvelo.quiz", kBase, "a b"}, "Некорректный токен доступа"},
        {{"app.tarvelo.quiz", kBase, std::string(4097, 'a')}, "Некорректный токен доступа"},
    };
    for (const auto& c : cases) {
        // Address and refusal are folded into one string, so a row that succeeds where it should
        // be refused shows the address it got.
        auto address = store_download_address(c.request, kOrigin);
        EXPECT_EQ(address ? *address : address.error(), c.answer) << c.request.api_base << " " << c.request.game_id;
    }
    EXPECT_FALSE(store_download_address({"app.tarvelo.quiz", kBase, "t"}, ""));
}

class StoreInstall : public ::testing::Test {
protected:
    StoreInstall() {
        desktop.data_folder = temp / "data";
        // The desktop holds a pointer to the client; the fixture owns both.
        desktop.http = &http;
    }

    // The manifest is replaced before signing, so the signature covers the new one. The key pair
    // matches the public key passed to the install in start().
    static std::string package(const std::string& id) {
        auto files = game_files(id, "1.0.0");
        files[0].data = manifest_json(id, "1.0.0", "Квиз");
        return signed_package(files, trusted_keys().private_pem);
    }

    // Starts the install of the quiz; the answer lands in `answer` once the desktop is drained.
    void start(const std::string& token = "tok-1") {
        platform::TransferLimits limits;
        // An unusual value, so the first test can recognise it when it reaches the HTTP client.
        limits.deadline = std::chrono::seconds(7);
        install_from_store(desktop, {"app.tarvelo.quiz", kBase, token}, kOrigin, limits, trusted_keys().public_pem,
                           [this](CommandOutcome outcome) { answer.emplace(std::move(outcome)); });
    }
    // Gives the result as JSON text or the error's message, so tests of success and of failure can
    // both compare strings.
    std::string run() {
        start();
        desktop.drain();
        EXPECT_TRUE(answer.has_value());
        return *answer ? (**answer).dump() : answer->error().message;
    }
    std::vector<std::string> progress() const {
        std::vector<std::string> seen;
        for (const auto& [event, payload] : desktop.events) {
            if (event == kStoreProgressEvent) seen.push_back(payload);
        }
        return seen;
    }
    std::map<std::string, std::string> tmp() const { return folder_tree(temp / "data" / "tmp"); }

    TempFolder temp;
    FakeDesktop desktop;
    FakeHttpClient http;
    // Empty while an install is still running, which the cancel test relies on.
    std::optional<CommandOutcome> answer;
};

TEST_F(StoreInstall, DownloadsWithTheTokenReportsInStepsInstallsAndLeavesNothingInTmp) {
    // Chunks much smaller than a report step, so reporting every chunk would be noticed.
    http.chunk = 64 * 1024;
    // Noise that does not shrink, so the package spans several report steps.
    std::string noise(1536 * 1024, '\0');
    // Computed, not random, so each run downloads the same bytes.
    for (std::size_t at = 0; at < noise.size(); ++at) noise[at] = static_cast<char>((at * 2654435761u) >> 13);
    auto files = game_files("app.tarvelo.quiz", "1.0.0");
    files.push_back({"screen/noise.bin", noise});
    const std::string bytes = signed_package(files, trusted_keys().private_pem);
    http.answers[kQuizUrl] = {bytes};

    const std::string result = run();
    EXPECT_NE(result.find(R"("game_id":"app.tarvelo.quiz","package_version":"1.0.0")"), std::string::npos) << result;
    EXPECT_EQ(http.tokens, std::vector<std::string>{"tok-1"});
    EXPECT_EQ(http.limits.at(0).deadline, std::chrono::seconds(7));
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "data" / "games" / "app.tarvelo.quiz" / "1.0.0" / "screen" /
                                                 "noise.bin"));
    EXPECT_TRUE(tmp().empty());

    const auto seen = progress();
    const std::string total = std::to_string(bytes.size());
    // Stops the test before front() and back() are used on a list that may be too short.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), R"({"gameId":"app.tarvelo.quiz","phase":"download","received":0,"total":)" + total + "}");
    EXPECT_EQ(seen.back(),
              R"({"gameId":"app.tarvelo.quiz","phase":"install","received":)" + total + R"(,"total":)" + total + "}");
    // Far fewer reports than chunks: one per step of at least 256 KiB.
    EXPECT_LE(seen.size(), 2 + bytes.size() / (256 * 1024));
}

TEST_F(StoreInstall, FailuresAnswerInRussianAndLeaveTmpAndTheGamesFolderAsTheyWere) {
    struct Case {
        const char* what;
        FakeHttpClient::Answer answer;
        std::string error;
    };
    // The first four rows fail in the transfer: the size limit gets its own words, the others keep
    // the client's text after a common prefix. The last two are delivered in full and are refused
    // for their content.
    const Case cases[] = {
        {"over the size limit", {"", true, "ответ слишком большой", Kind::too_large}, "Пакет слишком большой"},
        {"a server error", {"", true, "сервер ответил 500"}, "Не удалось скачать пакет: сервер ответил 500"},
        {"a cut connection",
         {"", true, "Connection terminated unexpectedly"},
         "Не удалось скачать пакет: Connection terminated unexpectedly"},
        {"too slow",
         {"", true, "сервер передаёт данные слишком медленно", Kind::too_slow},
         "Не удалось скачать пакет: сервер передаёт данные слишком медленно"},
        {"another game's package", {package("app.tarvelo.bingo")}, "Пакет не соответствует выбранной игре"},
        {"no package at all", {"not a package"}, "Пакет пуст или имеет неизвестный формат"},
    };
    // Another game is already installed, so a failed install that removed or added anything in the
    // games folder would change the tree compared below.
    write_file(temp / "data" / "games" / "app.tarvelo.bingo" / "0.1.0" / "manifest.json", "{}");
    const auto games_before = folder_tree(temp / "data" / "games");
    for (const auto& c : cases) {
        // Without the reset the previous row's answer would hide an install that did not answer.
        answer.reset();
        http.answers[kQuizUrl] = c.answer;
        EXPECT_EQ(run(), c.error) << c.what;
        EXPECT_TRUE(tmp().empty()) << c.what;
        EXPECT_EQ(folder_tree(temp / "data" / "games"), games_before) << c.what;
    }
}

TEST_F(StoreInstall, ACancelEndsTheDownloadOneRunsAtATimeAndACancelWithNoneIsFalse) {
    EXPECT_FALSE(cancel_store_install());
    http.answers[kQuizUrl] = {package("app.tarvelo.quiz")};
    // Keeps the download open, so draining returns with the install still under way and its one
    // partial file in tmp.
    http.answers[kQuizUrl].held = true;
    start();
    desktop.drain();
    ASSERT_FALSE(answer.has_value());
    ASSERT_EQ(tmp().size(), 1u);

    std::optional<CommandOutcome> second;
    install_from_store(desktop, {"app.tarvelo.quiz", kBase, "t"}, kOrigin, {}, trusted_keys().public_pem,
                       [&](CommandOutcome outcome) { second.emplace(std::move(outcome)); });
    // Refused at once, before any draining, and the first install keeps running.
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->error().message, "Установка из магазина уже идёт");

    // True means that there was an install to cancel; the first install then gives its own answer,
    // here looked at after the drain.
    EXPECT_TRUE(cancel_store_install());
    desktop.drain();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->error().message, "Установка отменена");
    EXPECT_TRUE(tmp().empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "data" / "games" / "app.tarvelo.quiz"));
    // The ended install has freed the single place, so there is again nothing to cancel.
    EXPECT_FALSE(cancel_store_install());
}

}  // namespace
}  // namespace tarvelo
