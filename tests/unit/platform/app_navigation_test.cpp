#include "platform/app_navigation.hpp"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

TEST(AppNavigation, RequestsReachOnlyTheAppPagesItsObjectsAndTheFrameOrigins) {
    const NavigationPolicy policy({"tvpk://localhost", "http://127.0.0.1:4002"});
    struct Case {
        const char* address;
        bool request;
        bool top_frame;
    };
    const Case cases[] = {
        {"tarvelo://localhost/", true, true},
        {"tarvelo://localhost/index.html?stage=1", true, true},
        {"blob:tarvelo://localhost/6a1f2c3e-0000-4000-8000-000000000000", true, false},
        {"tvpk://localhost/game/screen/index.html", true, false},
        {"http://127.0.0.1:4002/s3cr3t/game/screen/index.html", true, false},
        {"http://127.0.0.1:4002", true, false},
        {"http://127.0.0.1:40021/", false, false},
        {"http://127.0.0.1:4002@site.example/", false, false},
        {"http://127.0.0.1:4001/files/a.png", false, false},
        {"http://localhost:4002/", false, false},
        {"tarvelo://localhost.example/", false, false},
        {"tarvelo://localhost:80/", false, false},
        {"tarvelo://other/", false, false},
        {"blob:https://site.example/6a1f", false, false},
        {"blob:tvpk://localhost/6a1f", false, false},
        {"https://site.example/", false, false},
        {"about:blank", false, false},
        {"data:text/html,<p>x</p>", false, false},
        {"javascript:alert(1)", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy.admits_request(c.address), c.request) << c.address;
        EXPECT_EQ(NavigationPolicy::admits_top_frame(c.address), c.top_frame) << c.address;
    }
}

TEST(AppNavigation, NoFrameBelowTheTopShowsAPageOfTheAppsScheme) {
    const std::pair<const char*, bool> cases[] = {
        {"tarvelo://localhost/index.html?stage", false},
        {"tarvelo://localhost/", false},
        {"tarvelo://localhost/favicon.svg", false},
        {"tarvelo://other/index.html", false},
        {"tarvelo:index.html", false},
        {"tvpk://localhost/game/screen/index.html", true},
        {"http://127.0.0.1:4002/s3cr3t/game/screen/index.html", true},
        {"https://site.example/tarvelo://localhost/", true},
        {"about:blank", true},
    };
    for (const auto& [address, admitted] : cases) {
        EXPECT_EQ(NavigationPolicy::admits_frame(address), admitted) << address;
    }
}

TEST(AppNavigation, AnEmptyFrameOriginAdmitsNothing) {
    const NavigationPolicy policy({""});
    EXPECT_FALSE(policy.admits_request("https://site.example/"));
    EXPECT_FALSE(policy.admits_request(""));
}

}  // namespace
}  // namespace tarvelo::platform
