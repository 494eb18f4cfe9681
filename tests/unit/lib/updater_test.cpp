#include "lib/updates/updater.hpp"

#include <gtest/gtest.h>

#include "support/fake_desktop.hpp"
#include "support/fake_http_client.hpp"
#include "support/folder_tree.hpp"
#include "support/update_fixtures.hpp"

namespace tarvelo {
namespace {

using namespace testing;

const std::string kManifestUrl = "https://tarvelo.example/downloads/latest.json";
const std::string kArchiveUrl = "https://tarvelo.example/downloads/tarvelo-0.9.0.tar.gz";

class Updater : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keys = new MinisignKeys;
        keys->make("release");
        keys->make("stranger");
    }
    static void TearDownTestSuite() { delete keys; }

    void SetUp() override {
        desktop.http = &http;
        desktop.data_folder = temp / "data";
        desktop.program = temp / "opt" / "tarvelo";
        write_file(desktop.program, "old program");
        settings.endpoint = kManifestUrl;
        settings.public_key = keys->configured("release");
        settings.running_version = "0.8.6";
        offer("0.9.0", "release");
    }

    // Publishes `version` with an archive signed by `signer`; `tamper` changes it after signing.
    // The signature names `signed_as` (the version itself unless given) as releases must.
    void offer(const std::string& version, const std::string& signer, bool tamper = false,
               const std::optional<std::string>& signed_as = std::nullopt) {
        const auto archive = temp / "published.tar.gz";
        write_update_archive(archive, {{"tarvelo", "program " + version}});
        Json signature = keys->sign(archive, signer, false, signed_as.value_or("tarvelo-version:" + version));
        if (tamper) write_update_archive(archive, {{"tarvelo", "evil program"}});
        http.answers[kArchiveUrl] = {read_file(archive)};
        Json manifest = {{"version", version},
                         {"notes", "- Быстрее"},
                         {"pub_date", "2026-12-01"},
                         {"platforms", {{"linux-x86_64", {{"url", kArchiveUrl}, {"signature", signature}}}}}};
        http.answers[kManifestUrl] = {manifest.dump()};
    }

    Expected<std::optional<update::UpdateOffer>, std::string> check() {
        std::optional<Expected<std::optional<update::UpdateOffer>, std::string>> answer;
        check_for_update(desktop, settings, [&](auto result) { answer.emplace(std::move(result)); });
        desktop.drain();
        EXPECT_TRUE(answer.has_value());
        return std::move(*answer);
    }

    Expected<void, std::string> install(const std::string& version = "0.9.0") {
        std::optional<Expected<void, std::string>> answer;
        download_and_install_update(desktop, settings, version,
                                    [&](auto result) { answer.emplace(std::move(result)); });
        desktop.drain();
        EXPECT_TRUE(answer.has_value());
        return std::move(*answer);
    }

    std::vector<std::string> progress_events() const {
        std::vector<std::string> seen;
        for (const auto& [name, payload] : desktop.events) {
            if (name == kUpdaterProgressEvent) seen.push_back(payload);
        }
        return seen;
    }

    static MinisignKeys* keys;
    TempFolder temp;
    FakeDesktop desktop;
    FakeHttpClient http;
    UpdaterSettings settings;
};
MinisignKeys* Updater::keys = nullptr;

TEST_F(Updater, ChecksOfferANewerReleaseOnly) {
    auto found = check();
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ(update_offer_json(**found, "0.8.6").dump(),
              R"({"version":"0.9.0","currentVersion":"0.8.6","body":"- Быстрее","date":"2026-12-01"})");
    offer("0.8.6", "release");
    auto same = check();
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->has_value());
}

// The page puts "Не удалось проверить обновления: " before the check's error: the error is one
// reason the operator can act on, and the client's own words after it.
TEST_F(Updater, ACheckThatCannotBeAnsweredSaysWhyInOneReason) {
    using Kind = platform::DownloadError::Kind;
    const struct {
        Kind kind;
        std::string client_text;
        std::string said;
    } cases[] = {
        {Kind::no_network, "Network is unreachable", "нет подключения к сети (Network is unreachable)"},
        {Kind::not_found, "Error resolving “service.tarvelo.example”: Name or service not known",
         "сервер обновлений не найден (Error resolving “service.tarvelo.example”: Name or service not known)"},
        {Kind::no_answer, "Socket I/O timed out", "сервер обновлений не отвечает (Socket I/O timed out)"},
        {Kind::no_answer, "Could not connect to 127.0.0.1: Connection refused",
         "сервер обновлений не отвечает (Could not connect to 127.0.0.1: Connection refused)"},
        {Kind::past_deadline, "скачивание не уложилось в 15 мин",
         "сервер обновлений не ответил вовремя (скачивание не уложилось в 15 мин)"},
        {Kind::too_slow, "меньше 16384 байт за 30 с",
         "сервер обновлений отвечает слишком медленно (меньше 16384 байт за 30 с)"},
        {Kind::bad_answer, "сервер ответил 502", "сервер обновлений прислал неверный ответ (сервер ответил 502)"},
        {Kind::bad_answer, "Unacceptable TLS certificate",
         "сервер обновлений прислал неверный ответ (Unacceptable TLS certificate)"},
        {Kind::too_large, "ответ слишком большой",
         "сервер обновлений прислал слишком большой ответ (ответ слишком большой)"},
        // The program's own side: the request could not be made, or was given up.
        {Kind::failed, "неверный адрес: https://",
         "не удалось выполнить запрос к серверу обновлений (неверный адрес: https://)"},
        {Kind::cancelled, "скачивание отменено", "проверка обновлений прервана (скачивание отменено)"},
    };
    for (const auto& c : cases) {
        http.answers[kManifestUrl] = {"", true, c.client_text, c.kind};
        auto failed = check();
        ASSERT_FALSE(failed) << c.client_text;
        EXPECT_EQ(failed.error(), c.said);
    }
    http.answers[kManifestUrl] = {R"({"version": 7})"};
    auto garbled = check();
    ASSERT_FALSE(garbled);
    EXPECT_EQ(garbled.error(), "сервер обновлений прислал неверный ответ (Неверный манифест обновления: нет версии)");
    settings.endpoint = "http://tarvelo.example/downloads/latest.json";
    auto plain = check();
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), "Адрес обновлений не https: http://tarvelo.example/downloads/latest.json");
}

TEST_F(Updater, InstallsASignedReleaseWithProgress) {
    http.chunk = 40;
    auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(desktop.program), "program 0.9.0");
    const auto events = progress_events();
    ASSERT_GE(events.size(), 3u);
    const auto length = http.answers[kArchiveUrl].body.size();
    EXPECT_EQ(events.front(), R"({"event":"Started","data":{"contentLength":)" + std::to_string(length) + "}}");
    EXPECT_EQ(events[1], R"({"event":"Progress","data":{"chunkLength":40}})");
    EXPECT_EQ(events.back(), R"({"event":"Finished"})");
    EXPECT_EQ(events.size(), 2 + (length + 39) / 40);
    // The download is gone once it served.
    EXPECT_EQ(folder_tree(desktop.data_folder / "tmp"), (std::map<std::string, std::string>{}));
}

TEST_F(Updater, DownloadsKeepToTheSettingsLimitsAndASlowOneFailsWithNothingLeft) {
    settings.download_limits.deadline = std::chrono::seconds(5);
    http.answers[kArchiveUrl].error = "сервер передаёт данные слишком медленно (меньше 16384 байт за 30 с)";
    http.answers[kArchiveUrl].error_kind = platform::DownloadError::Kind::too_slow;
    auto failed = install();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(),
              "Не удалось скачать обновление: сервер передаёт данные слишком медленно (меньше 16384 байт за 30 с)");
    EXPECT_EQ(http.limits.at(0).deadline, std::chrono::seconds(5));
    EXPECT_EQ(folder_tree(desktop.data_folder / "tmp"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(read_file(desktop.program), "old program");
}

TEST(TransferLimits, TheTestBuildMayOnlyLowerTheDeadlineAndTheFloorWindow) {
    using std::chrono::milliseconds;
    const platform::TransferLimits defaults;
    struct Case {
        const char* text;
        milliseconds deadline;
        milliseconds window;
    };
    const Case cases[] = {
        {"2000 500", milliseconds(2000), milliseconds(500)},
        {"9999999999 99999999", defaults.deadline, defaults.floor_window},
        {"2000", defaults.deadline, defaults.floor_window},
        {"0 500", defaults.deadline, defaults.floor_window},
        {"2000 x", defaults.deadline, defaults.floor_window},
        {"-1 500", defaults.deadline, defaults.floor_window},
        {"2000  500", defaults.deadline, defaults.floor_window},
        {"", defaults.deadline, defaults.floor_window},
    };
    for (const auto& c : cases) {
        const auto limits = lowered_transfer_limits(defaults, c.text);
        EXPECT_EQ(limits.deadline, c.deadline) << c.text;
        EXPECT_EQ(limits.floor_window, c.window) << c.text;
        EXPECT_EQ(limits.floor_bytes, 16u * 1024) << c.text;
    }
    EXPECT_EQ(lowered_transfer_limits(defaults, nullptr).deadline, std::chrono::minutes(15));
}

TEST_F(Updater, AStartWithoutALengthSaysNone) {
    http.answers[kArchiveUrl].tell_length = false;
    ASSERT_TRUE(install());
    EXPECT_EQ(progress_events().front(), R"({"event":"Started","data":{}})");
}

TEST_F(Updater, RefusesWhatItMustNotInstall) {
    struct Case {
        std::function<void()> arrange;
        std::string version;
        std::string error;
    };
    const std::vector<Case> cases{
        {[&] { offer("0.9.0", "release", true); }, "0.9.0", "Подпись обновления не совпадает с файлом"},
        {[&] { offer("0.9.0", "stranger"); }, "0.9.0", "Обновление подписано другим ключом"},
        {[&] { offer("0.9.1", "release"); }, "0.9.0", "Предлагаемая версия изменилась: 0.9.1"},
        {[&] { offer("0.8.6", "release"); }, "0.8.6", "Нет доступного обновления"},
        {[&] { http.answers[kArchiveUrl].error = "Connection reset by peer"; }, "0.9.0",
         "Не удалось скачать обновление: Connection reset by peer"},
        // An older release that we signed, offered by a hostile service under a newer number.
        {[&] { offer("0.9.0", "release", false, "tarvelo-version:0.8.5"); }, "0.9.0",
         "Подпись принадлежит версии 0.8.5, а предлагается версия 0.9.0: обновление не установлено"},
        {[&] { offer("0.9.0", "release", false, "timestamp:1765700000 tarvelo-version:0.9.1"); }, "0.9.0",
         "Подпись принадлежит версии 0.9.1, а предлагается версия 0.9.0: обновление не установлено"},
        {[&] { offer("0.9.0", "release", false, "release 0.9.0"); }, "0.9.0",
         "Подпись обновления не называет версию выпуска"},
    };
    for (const Case& c : cases) {
        offer("0.9.0", "release");
        c.arrange();
        auto refused = install(c.version);
        ASSERT_FALSE(refused) << c.error;
        EXPECT_EQ(refused.error(), c.error);
        EXPECT_EQ(read_file(desktop.program), "old program");
        EXPECT_EQ(folder_tree(desktop.data_folder / "tmp"), (std::map<std::string, std::string>{})) << c.error;
        EXPECT_EQ(folder_tree(desktop.program.parent_path()),
                  (std::map<std::string, std::string>{{"tarvelo", "old program"}}));
    }
}

TEST_F(Updater, ARollbackIsNeitherOfferedNorFetched) {
    offer("0.9.0", "release", false, "tarvelo-version:0.8.5");
    auto checked = check();
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(),
              "Подпись принадлежит версии 0.8.5, а предлагается версия 0.9.0: обновление не установлено");
    http.requests.clear();
    ASSERT_FALSE(install());
    EXPECT_EQ(http.requests, std::vector<std::string>{kManifestUrl});
}

}  // namespace
}  // namespace tarvelo
