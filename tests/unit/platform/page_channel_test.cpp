/*
 * Tests the channel between the app's pages and the program. begin_load gives a page of the app's
 * origin a bridge script holding a new secret, and gives other pages nothing. receive then checks
 * a message's page, its secret and its kind before passing it to the invoke or emit target, and
 * answers through the reply. The fixture numbers the secrets, so a test can name the one a given
 * load was handed.
 */
#include "platform/page_channel.hpp"

#include <gtest/gtest.h>

#include <map>

#include "support/fake_desktop.hpp"

namespace tarvelo::platform {
namespace {

using testing::RecordingReply;

const std::string kRefused = "refused";

// A bridge message that remembers which of its properties were read, in order.
class FakeMessage final : public PageMessage {
public:
    // With object false the message acts as a value that is not an object: its properties are
    // never found, even those given here.
    explicit FakeMessage(std::map<std::string, std::string, std::less<>> properties, bool object = true)
        : properties_(std::move(properties)), object_(object) {}

    std::optional<std::string> text(std::string_view name) const override {
        // Noted before the lookup, so asking for a missing property counts as a read too.
        reads.emplace_back(name);
        auto it = properties_.find(name);
        if (!object_ || it == properties_.end()) return std::nullopt;
        return it->second;
    }

    mutable std::vector<std::string> reads;

private:
    std::map<std::string, std::string, std::less<>> properties_;
    bool object_;
};

struct Received {
    std::vector<std::string> invoked;
    std::vector<std::string> emitted;
    // The functions hold a pointer to this object, so it must outlive their use. An emit whose
    // payload is "{" returns false, which plays the part of an event with bad JSON.
    ChannelTargets targets() {
        return {[this](const std::string& name, const std::string& args, const ReplyPtr& reply) {
                    invoked.push_back(name + " " + args);
                    reply->resolve("true");
                },
                [this](std::string_view event, std::string_view payload) {
                    if (payload == "{") return false;
                    emitted.push_back(std::string(event) + " " + std::string(payload));
                    return true;
                }};
    }
};

class PageChannelTest : public ::testing::Test {
protected:
    // The counter is declared after the channel, so the secret maker may run only once the fixture
    // is complete. The first bridge then gets "secret-1".
    PageChannel channel{{{{"gameBase", "http://127.0.0.1:4002/g"}}, "http://127.0.0.1:4001/f", kRefused},
                        [this] { return "secret-" + std::to_string(++secrets); }};
    int secrets = 0;
    Received received;

    // The tests look at the reply as soon as this returns, so receive must have answered by then.
    std::shared_ptr<RecordingReply> send(std::string_view page, const FakeMessage& message) {
        auto reply = std::make_shared<RecordingReply>();
        channel.receive(page, message, reply, received.targets());
        return reply;
    }
};

TEST_F(PageChannelTest, AnAppPageGetsTheBridgeWithAFreshSecretForItsOriginOnly) {
    auto first = channel.begin_load("tarvelo://localhost/index.html?stage=1");
    auto second = channel.begin_load("tarvelo://localhost/index.html");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->source.find("\"secret-1\""), std::string::npos);
    EXPECT_NE(second->source.find("\"secret-2\""), std::string::npos);
    EXPECT_NE(first->source.find("http://127.0.0.1:4002/g"), std::string::npos);
    // The list names the origin with a wildcard path, although the page was loaded with a query.
    EXPECT_EQ(first->allow_list, std::vector<std::string>{"tarvelo://localhost/*"});
}

TEST_F(PageChannelTest, ADocumentOfAnotherOriginGetsNoBridgeAndMakesNoSecret) {
    // Some of these come close to the app's address, such as a host that merely begins with
    // "localhost" or the right scheme with another host. Comparing text prefixes without the
    // closing slash would let the first of them in.
    for (const char* address : {"http://127.0.0.1:4002/g/game/screen/index.html", "https://site.example/",
                                "tvpk://localhost/game/screen/index.html", "tarvelo://localhost.example/",
                                "tarvelo://other/index.html", "about:blank", "data:text/html,x", ""}) {
        EXPECT_EQ(channel.begin_load(address), std::nullopt) << address;
    }
    EXPECT_EQ(secrets, 0);
}

TEST_F(PageChannelTest, AMessageFromAnotherOriginIsRefusedBeforeItsSecretIsRead) {
    channel.begin_load("tarvelo://localhost/index.html");
    // Everything in this message is right, including the current secret, so only the page's
    // address can cause the refusal.
    FakeMessage message({{"secret", "secret-1"}, {"kind", "invoke"}, {"name", "get_device_uid"}, {"payload", "{}"}});
    for (const char* page : {"https://site.example/", "http://127.0.0.1:4002/g/game/screen/index.html", ""}) {
        auto reply = send(page, message);
        EXPECT_EQ(reply->error, kRefused) << page;
    }
    // No property was read at all, which shows that the origin is checked first.
    EXPECT_TRUE(message.reads.empty());
    EXPECT_TRUE(received.invoked.empty());
}

TEST_F(PageChannelTest, OnAnAppPageOnlyTheCurrentSecretIsHeard) {
    struct Case {
        const char* what;
        std::map<std::string, std::string, std::less<>> properties;
        bool object;
    };
    channel.begin_load("tarvelo://localhost/index.html");
    channel.begin_load("tarvelo://localhost/index.html");  // a reload: the first secret is over
    // Each entry has one thing wrong and is otherwise acceptable as far as the channel needs to
    // read it. The reload above made "secret-2" the current secret.
    const Case refused[] = {
        {"no secret", {{"kind", "invoke"}, {"name", "host_info"}}, true},
        {"the last load's secret", {{"secret", "secret-1"}, {"kind", "invoke"}, {"name", "host_info"}}, true},
        {"a prefix of the secret", {{"secret", "secret-"}, {"kind", "invoke"}, {"name", "host_info"}}, true},
        {"no object", {{"secret", "secret-2"}}, false},
        {"an unknown kind", {{"secret", "secret-2"}, {"kind", "other"}}, true},
        {"an event without JSON", {{"secret", "secret-2"}, {"kind", "emit"}, {"name", "e"}, {"payload", "{"}}, true},
    };
    for (const auto& c : refused)
        EXPECT_EQ(send("tarvelo://localhost/index.html", FakeMessage(c.properties, c.object))->error, kRefused)
            << c.what;
    EXPECT_TRUE(received.invoked.empty());
    EXPECT_TRUE(received.emitted.empty());

    // The invoke reply carries what the target resolved, while an accepted emit is answered with
    // "null". The second message comes from an address with a query, because the origin counts and
    // not the exact page loaded.
    auto invoked =
        send("tarvelo://localhost/index.html",
             FakeMessage({{"secret", "secret-2"}, {"kind", "invoke"}, {"name", "host_info"}, {"payload", "{}"}}));
    auto emitted = send("tarvelo://localhost/index.html?stage=1",
                        FakeMessage({{"secret", "secret-2"}, {"kind", "emit"}, {"name", "e"}, {"payload", "[1]"}}));
    EXPECT_EQ(invoked->value, "true");
    EXPECT_EQ(emitted->value, "null");
    EXPECT_EQ(received.invoked, std::vector<std::string>{"host_info {}"});
    EXPECT_EQ(received.emitted, std::vector<std::string>{"e [1]"});
}

TEST_F(PageChannelTest, NothingIsHeardBeforeTheFirstAppPageLoads) {
    // This load makes no secret, so a message from an app address has nothing to match.
    channel.begin_load("https://site.example/");
    EXPECT_EQ(
        send("tarvelo://localhost/", FakeMessage({{"secret", ""}, {"kind", "invoke"}, {"name", "host_info"}}))->error,
        kRefused);
}

TEST_F(PageChannelTest, ARefusedLoadLeavesThePageItsSecret) {
    channel.begin_load("tarvelo://localhost/index.html");
    // Gets no bridge, and must not replace or clear the secret handed out by the load before it.
    channel.begin_load("http://127.0.0.1:4002/g/game/screen/index.html");
    auto reply =
        send("tarvelo://localhost/index.html",
             FakeMessage({{"secret", "secret-1"}, {"kind", "invoke"}, {"name", "host_info"}, {"payload", "{}"}}));
    EXPECT_EQ(reply->value, "true");
}

}  // namespace
}  // namespace tarvelo::platform
