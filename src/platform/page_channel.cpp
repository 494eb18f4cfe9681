/*
 * Guards the command channel between an app page and the program. `begin_load` makes a new secret
 * for an app page and puts it into that page's bridge script; `receive` then hands on only
 * messages that come while an app page is shown and that carry the same secret. `secret_` links
 * the two, so a new app page load makes the earlier script's messages invalid.
 */
#include "platform/page_channel.hpp"

#include <openssl/crypto.h>

#include "platform/app_navigation.hpp"
#include "platform/bridge_script.hpp"

namespace tarvelo::platform {

PageChannel::PageChannel(BridgeSettings settings, std::function<std::string()> make_secret)
    : settings_(std::move(settings)), make_secret_(std::move(make_secret)) {}

std::optional<UserScript> PageChannel::begin_load(std::string_view address,
                                                  const std::vector<std::pair<std::string, std::string>>& extra) {
    // The secret of the page still shown stays valid: a load refused later must not cut it off.
    if (!is_app_page(address)) return std::nullopt;
    secret_ = make_secret_();
    std::vector<std::pair<std::string, std::string>> constants = settings_.constants;
    constants.insert(constants.end(), extra.begin(), extra.end());
    return UserScript{bridge_script(secret_, constants, settings_.file_url_base), {std::string(kAppPagesBase) + "*"}};
}

// Before the first app page load `secret_` is empty and nothing is accepted. The sizes must match
// first, because CRYPTO_memcmp reads that many bytes from both sides; its time does not depend on
// where they differ.
bool PageChannel::carries_secret(const PageMessage& message) const {
    const std::optional<std::string> given = message.text("secret");
    return !secret_.empty() && given && given->size() == secret_.size() &&
           CRYPTO_memcmp(given->data(), secret_.data(), secret_.size()) == 0;
}

void PageChannel::receive(std::string_view page_address, const PageMessage& message, const ReplyPtr& reply,
                          const ChannelTargets& targets) const {
    if (!is_app_page(page_address) || !carries_secret(message)) {
        reply->reject(settings_.refused_call_text);
        return;
    }
    // A missing property becomes empty text, so a message without a kind falls through to the
    // refusal below.
    const std::string kind = message.text("kind").value_or("");
    std::string name = message.text("name").value_or("");
    std::string payload = message.text("payload").value_or("");
    if (kind == "invoke") {
        // The target takes over the reply and answers it; an emit is answered here.
        targets.invoke(std::move(name), std::move(payload), reply);
    } else if (kind == "emit" && targets.emit(name, payload)) {
        reply->resolve("null");
    } else {
        reply->reject(settings_.refused_call_text);
    }
}

}  // namespace tarvelo::platform
