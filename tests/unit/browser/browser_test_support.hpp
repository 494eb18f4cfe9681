/*
 * Lets a test act as a page: call dispatches a named command on the fake desktop, drains its loop
 * and returns what the reply recorded. Answers can be compared with kNull or failure, and
 * BrowserFixture gives each test a fresh desktop of its own.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/dispatch/dispatcher.hpp"
#include "support/fake_desktop.hpp"

namespace tarvelo::testing {

inline constexpr std::string_view kAccess = "Доступ запрещён: браузером управляет только окно оператора";

struct Answer {
    std::optional<std::string> value;
    std::optional<std::string> error;
};

// Sends one page call and runs the event loop until nothing is left queued.
inline Answer call(FakeDesktop& desktop, std::string_view name, const Json& args, std::string caller = "operator") {
    // Shared, because the reply is still read after dispatch and the drain are over.
    auto reply = std::make_shared<RecordingReply>();
    dispatch(desktop, {caller, caller}, name, args.dump(), reply);
    desktop.drain();
    // A command left unanswered passes here and returns both fields unset, which equals neither
    // kNull nor a failure.
    EXPECT_LE(reply->answers, 1);
    return {reply->value, reply->error};
}

// The JSON text null is an answer, unlike a value that is unset.
inline const Answer kNull{"null", std::nullopt};

inline bool operator==(const Answer& a, const Answer& b) { return a.value == b.value && a.error == b.error; }
inline std::ostream& operator<<(std::ostream& out, const Answer& a) {
    return out << (a.value ? "value " + *a.value : "") << (a.error ? "error " + *a.error : "");
}

inline Answer failure(std::string text) { return {std::nullopt, std::move(text)}; }

// Both app windows open, the stage at 1536 x 864 logical pixels.
struct BrowserWorld {
    BrowserWorld() {
        desktop.windows["operator"] = nullptr;
        desktop.windows["stage"] = nullptr;
        desktop.browser.window_sizes["stage"] = {1536, 864};
    }

    Answer open(std::string parent, std::string url, double x = 10, double y = 20, double width = 300,
                double height = 200) {
        return call(desktop, "browser_open",
                    {{"parent", parent}, {"url", url}, {"x", x}, {"y", y}, {"width", width}, {"height", height}});
    }
    std::vector<std::string> log_after(const std::function<void()>& step) {
        // Cleared first, so entries from setting up the views don't reach the comparison.
        desktop.browser.log.clear();
        step();
        return desktop.browser.log;
    }

    FakeDesktop desktop;
};

struct BrowserFixture : ::testing::Test, BrowserWorld {};

using Log = std::vector<std::string>;

}  // namespace tarvelo::testing
