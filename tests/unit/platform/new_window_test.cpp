/*
 * Checks which addresses may go to the desktop's default handler: http and https in either letter
 * case, with a host, and without spaces, control bytes or excessive length.
 */
#include "platform/new_window.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::platform {
namespace {

TEST(NewWindow, OnlyWebAddressesGoToTheDefaultHandler) {
    // The address with a NUL gives its length, 20 characters plus the NUL and 'x', because a plain
    // literal would stop at the NUL and look valid.
    struct Case {
        std::string uri;
        bool opens;
    } cases[] = {
        {"https://service.tarvelo.example/games/team-quiz", true},
        {"HTTP://example.org", true},
        {"http://127.0.0.1:8080/x", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"tarvelo://localhost/index.html", false},
        {"tvpk://localhost/game/screen/index.html", false},
        {"mailto:support@tarvelo.example", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {std::string("https://example.org/\0x", 22), false},
        {"", false},
        {"https://example.org/" + std::string(9000, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(opens_in_default_handler(c.uri), c.opens) << c.uri;
}

}  // namespace
}  // namespace tarvelo::platform
