#include "security.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(SecurityPolicy, SixDirectivesInOrderWithoutLoopbackServers) {
    EXPECT_EQ(config::content_security_policy({}),
              "default-src 'self'; "
              "img-src 'self' tvpk: data: https://service.tarvelo.example blob:; "
              "media-src 'self' tvpk: blob:; "
              "frame-src tvpk: 'self'; "
              "connect-src 'self' tvpk: https://service.tarvelo.example wss://service.tarvelo.example "
              "http://localhost:* http://127.0.0.1:* ws://localhost:*; "
              "style-src 'self' 'unsafe-inline'");
}

TEST(SecurityPolicy, LoopbackOriginsStandWhereTheLocalFileAndGameFormsGo) {
    EXPECT_EQ(config::content_security_policy({"http://127.0.0.1:4001", "http://127.0.0.1:4002"}),
              "default-src 'self'; "
              "img-src 'self' http://127.0.0.1:4001 tvpk: data: https://service.tarvelo.example blob:; "
              "media-src 'self' http://127.0.0.1:4001 tvpk: blob:; "
              "frame-src tvpk: http://127.0.0.1:4002 'self'; "
              "connect-src 'self' http://127.0.0.1:4001 tvpk: http://127.0.0.1:4002 https://service.tarvelo.example "
              "wss://service.tarvelo.example http://localhost:* http://127.0.0.1:* ws://localhost:*; "
              "style-src 'self' 'unsafe-inline'");
}

}  // namespace
}  // namespace tarvelo
