#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop.hpp"

namespace tarvelo::platform {

// One message posted by a page to the command channel, read one property at a time.
class PageMessage {
public:
    virtual ~PageMessage() = default;
    // The property's text; nothing when the message is no object or the property no string.
    virtual std::optional<std::string> text(std::string_view name) const = 0;
};

// A script for the web view to inject at document start into the top frame of the documents whose
// address matches one of `allow_list` (WebKit's URL patterns).
struct UserScript {
    std::string source;
    std::vector<std::string> allow_list;
};

struct BridgeSettings {
    std::vector<std::pair<std::string, std::string>> constants;
    std::string file_url_base;
    std::string refused_call_text;
};

// Where an accepted message goes.
struct ChannelTargets {
    std::function<void(std::string name, std::string args_json, ReplyPtr reply)> invoke;
    // False when the payload is no JSON text, which leaves the event undelivered.
    std::function<bool(std::string_view event, std::string_view payload_json)> emit;
};

// The command channel of one app window. Game frames see the channel too, so each load of an app
// page gets a fresh secret that only the bridge script of that document holds; a message counts
// only when the window shows an app page and the message carries that secret.
class PageChannel {
public:
    PageChannel(BridgeSettings settings, std::function<std::string()> make_secret);

    // The top frame starts loading `address`: the bridge script with a fresh secret for an app page,
    // nothing for any other document (whose messages are refused anyway). `extra` adds constants
    // for this load only.
    std::optional<UserScript> begin_load(std::string_view address,
                                         const std::vector<std::pair<std::string, std::string>>& extra = {});

    // Answers or hands on one message. `page_address` is the window's page when the message came;
    // it is checked before anything of the message is read.
    void receive(std::string_view page_address, const PageMessage& message, const ReplyPtr& reply,
                 const ChannelTargets& targets) const;

private:
    bool carries_secret(const PageMessage& message) const;

    BridgeSettings settings_;
    std::function<std::string()> make_secret_;
    std::string secret_;
};

}  // namespace tarvelo::platform
