/*
 * Checks how the content security policy is assembled and which test origins may enter it. The
 * policy is compared as a whole string, so the order of directives and sources is fixed along with
 * their presence. test_origins_from reads two optional variables into a service, a loopback list
 * and the refused texts, and content_security_policy accepts such a result as its second argument.
 */
#include "security.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(SecurityPolicy, SevenDirectivesInOrderWithoutLoopbackServers) {
    EXPECT_EQ(config::content_security_policy({}),
              "default-src 'self'; "
              "img-src 'self' tvpk: data: https://service.tarvelo.example blob:; "
              "media-src 'self' tvpk: blob:; "
              "frame-src tvpk: 'self'; "
              "connect-src 'self' tvpk: https://service.tarvelo.example wss://service.tarvelo.example; "
              "style-src 'self' 'unsafe-inline'; "
              "frame-ancestors 'self'");
}

// The first origin joins images, media and connections but not frames, while the game origins join
// frames and connections. Each game server must be listed by itself, as its port makes it a
// separate origin.
TEST(SecurityPolicy, LoopbackSourcesAreTheServersOwnOriginsEveryGameOriginAmongThem) {
    EXPECT_EQ(
        config::content_security_policy({"http://127.0.0.1:4001", {"http://127.0.0.1:4002", "http://127.0.0.1:4003"}}),
        "default-src 'self'; "
        "img-src 'self' http://127.0.0.1:4001 tvpk: data: https://service.tarvelo.example blob:; "
        "media-src 'self' http://127.0.0.1:4001 tvpk: blob:; "
        "frame-src tvpk: http://127.0.0.1:4002 http://127.0.0.1:4003 'self'; "
        "connect-src 'self' http://127.0.0.1:4001 tvpk: http://127.0.0.1:4002 http://127.0.0.1:4003 "
        "https://service.tarvelo.example "
        "wss://service.tarvelo.example; "
        "style-src 'self' 'unsafe-inline'; "
        "frame-ancestors 'self'");
}

// The test service takes the place of the usual one in img-src and connect-src, and in the latter
// its ws twin follows it. The loopback origins are added to connect-src alone.
TEST(SecurityPolicy, TestOriginsReplaceTheServiceAndJoinTheConnections) {
    config::TestOrigins test;
    test.service = "http://127.0.0.1:5100";
    test.loopback = {"ws://127.0.0.1:5101", "http://localhost:5102"};
    EXPECT_EQ(config::content_security_policy({"http://127.0.0.1:4001", {"http://127.0.0.1:4002"}}, test),
              "default-src 'self'; "
              "img-src 'self' http://127.0.0.1:4001 tvpk: data: http://127.0.0.1:5100 blob:; "
              "media-src 'self' http://127.0.0.1:4001 tvpk: blob:; "
              "frame-src tvpk: http://127.0.0.1:4002 'self'; "
              "connect-src 'self' http://127.0.0.1:4001 tvpk: http://127.0.0.1:4002 http://127.0.0.1:5100 "
              "ws://127.0.0.1:5100 ws://127.0.0.1:5101 http://localhost:5102; "
              "style-src 'self' 'unsafe-inline'; "
              "frame-ancestors 'self'");
}

// Only a bare origin passes. A semicolon would end the directive and let the rest of the value add
// another, so such a value is refused. A loopback entry needs http or ws, a loopback host in one
// of two spellings, and a port from 1 to 65535; spaces and commas separate entries. Each refused
// text lands in ignored.
TEST(SecurityPolicy, TestVariablesAdmitOnlyOriginsOfTheirForm) {
    struct Case {
        const char* service;
        const char* loopback;
        std::optional<std::string> admitted_service;
        std::vector<std::string> admitted_loopback;
        std::vector<std::string> ignored;
    };
    const Case cases[] = {
        {nullptr, nullptr, std::nullopt, {}, {}},
        {"https://api.service.example", nullptr, "https://api.service.example", {}, {}},
        {"http://127.0.0.1:5100",
         " ws://127.0.0.1:1,http://localhost:65535  ",
         "http://127.0.0.1:5100",
         {"ws://127.0.0.1:1", "http://localhost:65535"},
         {}},
        {"https://a.example; script-src *", nullptr, std::nullopt, {}, {"https://a.example; script-src *"}},
        {"https://a.example/path", nullptr, std::nullopt, {}, {"https://a.example/path"}},
        {"ftp://a.example", nullptr, std::nullopt, {}, {"ftp://a.example"}},
        {"https://a.example:70000", nullptr, std::nullopt, {}, {"https://a.example:70000"}},
        {nullptr,
         "http://127.0.0.1:* http://127.0.0.1 https://127.0.0.1:5 http://127.0.0.2:5 http://localhost:0",
         std::nullopt,
         {},
         {"http://127.0.0.1:*", "http://127.0.0.1", "https://127.0.0.1:5", "http://127.0.0.2:5", "http://localhost:0"}},
        {nullptr, "http://127.0.0.1:5;script-src", std::nullopt, {}, {"http://127.0.0.1:5;script-src"}},
        {nullptr, "", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        const config::TestOrigins read = config::test_origins_from(c.service, c.loopback);
        // The null checks matter because streaming a null char pointer is undefined.
        EXPECT_EQ(read.service, c.admitted_service) << (c.service ? c.service : "") << (c.loopback ? c.loopback : "");
        EXPECT_EQ(read.loopback, c.admitted_loopback) << (c.loopback ? c.loopback : "");
        EXPECT_EQ(read.ignored, c.ignored) << (c.loopback ? c.loopback : "");
    }
}

TEST(SecurityPolicy, AnOverlongVariableIsNoList) {
    std::string many;
    while (many.size() <= 4096) many += "http://127.0.0.1:5000 ";
    // Each origin with its space is 22 bytes, so the loop stops at 187 of them, 4114 bytes. Each
    // is admissible alone; length is the only ground for refusal, and the whole variable counts as
    // one ignored entry.
    const config::TestOrigins read = config::test_origins_from(nullptr, many.c_str());
    EXPECT_TRUE(read.loopback.empty());
    EXPECT_EQ(read.ignored.size(), 1u);
}

// Encryption carries over: https gives wss and http gives ws, with host and port unchanged.
TEST(SecurityPolicy, WebSocketTwinOfAnOrigin) {
    EXPECT_EQ(config::websocket_origin("https://a.example"), "wss://a.example");
    EXPECT_EQ(config::websocket_origin("http://127.0.0.1:5"), "ws://127.0.0.1:5");
}

}  // namespace
}  // namespace tarvelo
