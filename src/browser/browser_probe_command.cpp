#include "browser/browser_probe_command.hpp"

#include <memory>

#include "base/json.hpp"
#include "browser/browser_common.hpp"
#include "browser/browser_probe.hpp"
#include "browser/browser_scripts.hpp"

namespace tarvelo::browser {

namespace {

constexpr std::chrono::milliseconds kDeadline{1200};

// The waiting side of one probe: answers once, whatever comes first.
class ProbeWait {
public:
    explicit ProbeWait(ProbeAnswer answer) : answer_(std::move(answer)) {}

    void give(ProbeOutcome outcome) {
        if (!answer_) return;
        ProbeAnswer answer = std::move(answer_);
        answer_ = nullptr;
        answer(std::move(outcome));
    }

private:
    ProbeAnswer answer_;
};

// The sending side, owned by the result callback: its first call decides; a callback dropped
// without a call answers null at once.
class ProbeSlot {
public:
    explicit ProbeSlot(std::shared_ptr<ProbeWait> wait) : wait_(std::move(wait)) {}
    ~ProbeSlot() {
        if (wait_) wait_->give(std::optional<std::string>());
    }
    ProbeSlot(const ProbeSlot&) = delete;
    ProbeSlot& operator=(const ProbeSlot&) = delete;

    void send(const std::string& text) {
        std::shared_ptr<ProbeWait> wait = std::move(wait_);
        wait_ = nullptr;
        if (wait) wait->give(probe_reply(text));
    }

private:
    std::shared_ptr<ProbeWait> wait_;
};

}  // namespace

std::optional<std::string> probe_reply(std::string_view answer) {
    auto record = read_browser_probe(answer);
    if (!record) {
        const Json wrapped = Json::parse(answer.begin(), answer.end(), nullptr, false);
        if (wrapped.is_discarded() || !wrapped.is_string()) return std::nullopt;
        record = read_browser_probe(wrapped.get_ref<const std::string&>());
        if (!record) return std::nullopt;
    }
    record->rx = clamp_unit(record->rx);
    record->ry = clamp_unit(record->ry);
    return serialize_browser_probe(*record);
}

void browser_probe_cmd(platform::BrowserViews& views, std::string_view parent, ProbeAnswer answer) {
    auto label = browser_label_for_parent(parent);
    if (!label) return answer(unexpected(label.error()));
    if (!views.exists(*label)) return answer(std::optional<std::string>());
    auto wait = std::make_shared<ProbeWait>(std::move(answer));
    auto slot = std::make_shared<ProbeSlot>(wait);
    auto handed = views.evaluate_with_result(*label, browser_probe_script(),
                                             [slot](const std::string& text) { slot->send(text); });
    if (!handed) {
        // `slot` still holds the callback's side here, so the refusal, not null, is the answer.
        wait->give(command_error(handed.error()));
        return;
    }
    views.after(kDeadline, [wait] { wait->give(std::optional<std::string>()); });
}

}  // namespace tarvelo::browser
