/*
 * Tests the commands that keep the access token, together with the origin it belongs to, in the
 * system's secret store. Calls go through the real dispatcher with a fake desktop and a store in
 * memory, so the checks of arguments and caller are covered along with the commands. The tests
 * tell apart an empty store, one that holds something unreadable and one that cannot be used, and
 * fix the order in which refusals are made.
 */
#include <gtest/gtest.h>

#include <map>

#include "lib/dispatch/call_errors.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "support/fake_desktop.hpp"

namespace tarvelo {
namespace {

using testing::FakeDesktop;
using testing::RecordingReply;

// A secret store in memory that can be told to fail every call, as a system without one does.
class FakeSecretStore : public platform::SecretStore {
public:
    // A missing secret is a success with an empty optional; an error means the store itself
    // failed. token_get depends on the difference: it answers available true in the first case and
    // false in the second.
    Expected<std::optional<std::string>, std::string> lookup(std::string_view name) override {
        if (failing) return unexpected(std::string("The name org.freedesktop.secrets was not provided"));
        auto it = secrets.find(std::string(name));
        if (it == secrets.end()) return std::optional<std::string>{};
        return std::optional<std::string>{it->second};
    }
    Expected<void, std::string> store(std::string_view name, std::string_view, std::string_view secret) override {
        if (failing) return unexpected(std::string("no store"));
        secrets[std::string(name)] = std::string(secret);
        return {};
    }
    // Removing a name that is not there succeeds as well.
    Expected<void, std::string> remove(std::string_view name) override {
        if (failing) return unexpected(std::string("no store"));
        secrets.erase(std::string(name));
        return {};
    }

    bool failing = false;
    std::map<std::string, std::string> secrets;
};

// Copied out of the reply, so it stays valid after the reply is gone. An unset field compares
// unequal to any text, so a test may check value or error without looking at the other.
struct Answer {
    std::optional<std::string> value;
    std::optional<std::string> error;
};

const platform::Caller kOperator{"operator", "operator"};
const platform::Caller kStage{"stage", "stage"};
// A page with a label but no window, which the dispatcher refuses with a text of its own.
const platform::Caller kBrowserView{"browser-operator", {}};

// Sends one command and waits for its answer. The reply is shared, as the work may hold it until
// the desktop is drained. It must be unanswered before the drain and answered exactly once after
// it, which keeps slow calls to the secret store off the event loop.
Answer call(FakeDesktop& desktop, std::string_view name, std::string_view args, platform::Caller caller = kOperator) {
    auto reply = std::make_shared<RecordingReply>();
    dispatch(desktop, std::move(caller), name, std::string(args), reply);
    EXPECT_EQ(reply->answers, 0) << name << " answered on the event loop";
    desktop.drain();
    EXPECT_EQ(reply->answers, 1) << name;
    return {reply->value, reply->error};
}

// Differs from the next answer in one field: here the store works and holds nothing usable.
constexpr const char* kNothingKept = R"({"available":true,"token":null,"origin":null})";
constexpr const char* kUnavailable = R"({"available":false,"token":null,"origin":null})";
constexpr const char* kSetArgs = R"({"token":"t-1","origin":"https://service.tarvelo.example"})";

TEST(TokenCommands, KeepTheTokenWithItsOriginInTheSecretStore) {
    FakeDesktop desktop;
    FakeSecretStore store;
    // The desktop keeps a pointer, so the store is a local of the test and outlives the calls.
    desktop.secrets = &store;
    EXPECT_EQ(call(desktop, "token_get", "{}").value, kNothingKept);
    EXPECT_EQ(call(desktop, "token_set", kSetArgs).value, "true");
    EXPECT_EQ(call(desktop, "token_get", "{}").value,
              R"({"available":true,"token":"t-1","origin":"https://service.tarvelo.example"})");
    EXPECT_EQ(call(desktop, "token_clear", "{}").value, "true");
    EXPECT_EQ(call(desktop, "token_get", "{}").value, kNothingKept);
}

TEST(TokenCommands, SayWhenThereIsNoSecretStore) {
    FakeDesktop without_store;
    FakeDesktop failing_desktop;
    FakeSecretStore failing;
    failing.failing = true;
    failing_desktop.secrets = &failing;
    // A desktop without a store and one whose store fails must look alike to the page. Setting and
    // clearing then answer false, not an error.
    for (FakeDesktop* desktop : {&without_store, &failing_desktop}) {
        EXPECT_EQ(call(*desktop, "token_get", "{}").value, kUnavailable);
        EXPECT_EQ(call(*desktop, "token_set", kSetArgs).value, "false");
        EXPECT_EQ(call(*desktop, "token_clear", "{}").value, "false");
    }
}

TEST(TokenCommands, AKeptValueOfAnotherShapeCountsAsNone) {
    FakeDesktop desktop;
    FakeSecretStore store;
    desktop.secrets = &store;
    // Four ways to be unusable: text that is no JSON, JSON that is no object, an object without an
    // origin, and a token that is not a string. None of them is an error to the page, and the
    // store still counts as available.
    for (const char* damaged : {"not json", "[]", R"({"token":"t"})", R"({"token":1,"origin":"o"})"}) {
        store.secrets["access-token"] = damaged;
        EXPECT_EQ(call(desktop, "token_get", "{}").value, kNothingKept) << damaged;
    }
}

TEST(TokenCommands, OnlyTheOperatorPageReachesTheToken) {
    FakeDesktop desktop;
    FakeSecretStore store;
    desktop.secrets = &store;
    store.secrets["access-token"] = R"({"token":"t-1","origin":"o"})";
    // The full arguments go to all three commands because token_set checks its arguments before
    // the caller; with "{}" it would fail for that reason and the guard would go untested.
    for (std::string_view name : {"token_get", "token_set", "token_clear"}) {
        auto stage = call(desktop, name, kSetArgs, kStage);
        EXPECT_EQ(stage.error, "Доступ запрещён: операция доступна только окну оператора") << name;
        EXPECT_FALSE(stage.value);
        EXPECT_EQ(call(desktop, name, kSetArgs, kBrowserView).error, call_errors::no_window(name)) << name;
    }
    // Six refused calls later, among them sets and clears, the secret is as it was.
    EXPECT_EQ(store.secrets["access-token"], R"({"token":"t-1","origin":"o"})");
}

TEST(TokenCommands, ArgumentFailuresComeBeforeTheGuard) {
    FakeDesktop desktop;
    // Arguments with the key to be named as invalid: one missing, one of the wrong type, one null.
    // The caller is the stage, which would be refused anyway, so the text of the answer shows
    // which check came first.
    const std::pair<std::string_view, std::string_view> cases[] = {{R"({"origin":"o"})", "token"},
                                                                   {R"({"token":"t","origin":5})", "origin"},
                                                                   {R"({"token":null,"origin":"o"})", "token"}};
    for (const auto& [args, key] : cases) {
        EXPECT_EQ(call(desktop, "token_set", args, kStage).error, call_errors::invalid_argument("token_set", key))
            << args;
    }
}

}  // namespace
}  // namespace tarvelo
