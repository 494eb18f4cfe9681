#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch/dispatcher.hpp"
#include "support/fake_desktop.hpp"

namespace tarvelo::testing {

inline const platform::Caller kOperatorPage{"operator", "operator"};
inline const platform::Caller kStagePage{"stage", "stage"};
// A window's own web view is served as that window whatever child views it holds.
inline const platform::Caller kOperatorPageWithBrowser{"operator", "operator"};
// A child browser view placed inside the operator window: it has no window of its own.
inline const platform::Caller kBrowserView{"browser-operator", std::nullopt};

struct PageAnswer {
    std::optional<std::string> value;
    std::optional<std::string> error;
    int answers = 0;
};

// Starts a page call; the reply fills in as the fake desktop runs its queues.
inline std::shared_ptr<RecordingReply> start_call(FakeDesktop& desktop, std::string_view name, std::string_view args,
                                                  const platform::Caller& caller = kOperatorPage) {
    auto reply = std::make_shared<RecordingReply>();
    dispatch(desktop, caller, name, std::string(args), reply);
    return reply;
}

// Runs a call to its end, with every queued job of the desktop.
inline PageAnswer call(FakeDesktop& desktop, std::string_view name, std::string_view args,
                       const platform::Caller& caller = kOperatorPage) {
    auto reply = start_call(desktop, name, args, caller);
    desktop.drain();
    return {reply->value, reply->error, reply->answers};
}

}  // namespace tarvelo::testing
