#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "base/system_io.hpp"
#include "base/unique_fd.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "platform/serial_worker.hpp"
#include "program_build.hpp"
#include "support/fake_desktop.hpp"
#include "support/fake_http_client.hpp"
#include "support/page_call.hpp"
#include "support/temp_folder.hpp"

namespace tarvelo {
namespace {

using namespace tarvelo::testing;

// Sized for a loaded two-core machine: a wait that runs out is a failure, never a pause.
constexpr auto kBudget = std::chrono::seconds(60);

// The desktop's threads as the program runs them: an event loop and the workers, each taking its
// jobs one at a time, in the order they came.
class ThreadedDesktop : public FakeDesktop {
public:
    void run_on_worker(platform::Worker worker, std::function<void()> work) override {
        workers.post(worker, std::move(work));
    }
    void run_on_main(std::function<void()> work) override { event_loop.post(std::move(work)); }

    platform::SerialWorker event_loop;
    // Last, so destroyed first: the jobs still queued finish while what they use is there.
    platform::WorkerSet workers;
};

// The page calls' answers in the order they came, from whichever thread gave them.
class Answers {
public:
    platform::ReplyPtr reply(const std::string& name) { return std::make_shared<Reply>(*this, name); }

    // Whether `name` was answered within the budget.
    bool wait(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kBudget, [&] { return find(name) != answers_.end(); });
    }
    bool answered(const std::string& name) {
        std::lock_guard lock(mutex_);
        return find(name) != answers_.end();
    }
    // The value's JSON, or the error's text.
    std::string text(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto found = find(name);
        return found == answers_.end() ? "(no answer)" : found->second;
    }
    std::vector<std::string> order() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const auto& answer : answers_) names.push_back(answer.first);
        return names;
    }

private:
    class Reply : public platform::Reply {
    public:
        Reply(Answers& answers, std::string name) : answers_(answers), name_(std::move(name)) {}
        void resolve(std::string json) override { answers_.add(name_, std::move(json)); }
        void reject(std::string message) override { answers_.add(name_, std::move(message)); }

    private:
        Answers& answers_;
        std::string name_;
    };

    void add(const std::string& name, std::string text) {
        {
            std::lock_guard lock(mutex_);
            answers_.emplace_back(name, std::move(text));
        }
        changed_.notify_all();
    }
    std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name) {
        return std::find_if(answers_.begin(), answers_.end(), [&](const auto& answer) { return answer.first == name; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> answers_;
};

// A source that gives nothing until the test ends it, as a slow disk holds an import: a pipe.
class HeldSource {
public:
    explicit HeldSource(std::filesystem::path path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    // Sends `bytes` and ends the source. Opening it waits for the reader, which the import is.
    void end(std::string_view bytes = {}) {
        if (std::exchange(ended_, true)) return;
        const UniqueFd writer(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
        EXPECT_TRUE(writer && write_all(writer.get(), bytes));
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    bool ended_ = false;
};

// A secret store that, once locked, waits for the user to unlock it before it answers anything.
class LockableSecretStore : public platform::SecretStore {
public:
    Expected<std::optional<std::string>, std::string> lookup(std::string_view) override {
        wait_unlocked();
        return std::optional<std::string>{};
    }
    Expected<void, std::string> store(std::string_view, std::string_view, std::string_view) override {
        wait_unlocked();
        return {};
    }
    Expected<void, std::string> remove(std::string_view) override {
        wait_unlocked();
        return {};
    }
    void lock() {
        std::lock_guard guard(mutex_);
        locked_ = true;
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            locked_ = false;
        }
        unlocked_.notify_all();
    }

private:
    void wait_unlocked() {
        std::unique_lock guard(mutex_);
        unlocked_.wait(guard, [this] { return !locked_; });
    }

    std::mutex mutex_;
    std::condition_variable unlocked_;
    bool locked_ = false;
};

struct PageCall {
    std::string name;
    Json args;
};

class CommandWorkers : public ::testing::Test {
protected:
    CommandWorkers() {
        desktop.data_folder = temp / "data";
        desktop.secrets = &secrets;
        desktop.http = &http;
        temp.write("data/games/quiz/1.0.0/manifest.json", R"({"name":"Квиз"})");
    }
    // A failed test still lets the held work go, so that the threads can end.
    void TearDown() override {
        if (source) source->end();
        secrets.unlock();
    }

    void call(const PageCall& page_call) {
        dispatch(desktop, kOperatorPage, page_call.name, page_call.args.dump(), answers.reply(page_call.name));
    }

    TempFolder temp;
    LockableSecretStore secrets;
    FakeHttpClient http;
    Answers answers;
    ThreadedDesktop desktop;
    std::optional<HeldSource> source;
};

// What the pages ask of the host often and expect at once: the token for a request to the online
// service, the device for a login, the games list, the program and its storage mark at start.
const std::vector<PageCall> kShortCalls = {
    {"token_get", Json::object()},
    {"token_set", {{"token", "t-1"}, {"origin", "https://service.tarvelo.example"}}},
    {"token_clear", Json::object()},
    {"get_device_uid", Json::object()},
    {"list_installed_games", Json::object()},
    {"stored_program", Json::object()},
    {"page_storage_held", {{"holds", true}}},
};

TEST_F(CommandWorkers, ShortCommandsAreAnsweredWhileAnImportWaitsOnItsSourceAndFileWorkWaitsBehindIt) {
    source.emplace(temp / "song.mp3");
    call({"import_media", {{"sourcePath", source->path().string()}}});
    const std::string package = temp.write("quiz.tvpk", "not a package").string();
    const std::string store_base = std::string(config::program_build().service_origin) + "/api/v1";
    http.answers[store_base + "/games/quiz/download"] = {"not a package"};
    // Games are installed and removed in the order the operator asked; the store's installation
    // (after its download) takes its turn among them.
    const std::vector<PageCall> file_calls = {
        {"install_game", {{"pkgPath", package}}},
        {"uninstall_game", {{"gameId", "quiz"}}},
        {"verify_package_sha256", {{"path", package}, {"expectedHex", ""}}},
        {"install_downloaded_package", {{"dataB64", ""}}},
        {"fs_read_file", {{"path", (temp / "data" / "program.json").string()}}},
        {"install_from_store", {{"gameId", "quiz"}, {"apiBase", store_base}, {"token", "t-1"}}},
    };
    for (const auto& file_call : file_calls) call(file_call);

    for (const auto& short_call : kShortCalls) {
        call(short_call);
        ASSERT_TRUE(answers.wait(short_call.name)) << short_call.name << " waited behind the import";
    }
    EXPECT_NE(answers.text("list_installed_games").find(R"("game_id":"quiz")"), std::string::npos)
        << "the games list came before the removal asked ahead of it: " << answers.text("list_installed_games");
    // The mark as a start found it, and set since.
    EXPECT_EQ(answers.text("page_storage_held"), R"({"held":false,"error":null})");
    EXPECT_TRUE(std::filesystem::exists(temp / "data" / "page-storage-held"));
    EXPECT_FALSE(answers.answered("import_media"));

    source->end("abc");
    std::vector<std::string> file_work = {"import_media"};
    for (const auto& file_call : file_calls) file_work.push_back(file_call.name);
    for (const auto& name : file_work) ASSERT_TRUE(answers.wait(name)) << name;
    std::vector<std::string> answered = answers.order();
    std::erase_if(answered, [&](const std::string& name) {
        return std::find(file_work.begin(), file_work.end(), name) == file_work.end();
    });
    EXPECT_EQ(answered, file_work);
    EXPECT_EQ(answers.text("uninstall_game"), "null");
    const Json stored = Json::parse(answers.text("import_media"));
    std::ifstream copy(stored.get<std::string>(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "abc");
}

TEST_F(CommandWorkers, DataFolderCommandsAreAnsweredWhileTheSecretStoreWaitsOnTheUser) {
    secrets.lock();
    call({"token_get", Json::object()});
    call({"token_set", {{"token", "t-1"}, {"origin", "https://service.tarvelo.example"}}});
    for (const auto& short_call : kShortCalls) {
        if (short_call.name.starts_with("token_")) continue;
        call(short_call);
        ASSERT_TRUE(answers.wait(short_call.name)) << short_call.name << " waited behind the secret store";
    }
    EXPECT_FALSE(answers.answered("token_get"));

    secrets.unlock();
    ASSERT_TRUE(answers.wait("token_get"));
    ASSERT_TRUE(answers.wait("token_set"));
    const auto order = answers.order();
    EXPECT_LT(std::find(order.begin(), order.end(), "token_get"), std::find(order.begin(), order.end(), "token_set"));
}

}  // namespace
}  // namespace tarvelo
