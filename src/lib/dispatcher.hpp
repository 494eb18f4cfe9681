#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/command_args.hpp"
#include "lib/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// Thrown when a command needs the calling window but the caller is a child web view.
struct NoWindowError {};

// One page call on its way through a body. Shared so that asynchronous bodies can keep it
// alive until they answer; the reply is given exactly once.
class CommandCall : public std::enable_shared_from_this<CommandCall> {
public:
    CommandCall(platform::Desktop& desktop, platform::Caller caller, std::string name, Json args,
                platform::ReplyPtr reply);

    platform::Desktop& desktop() const { return desktop_; }
    const std::string& name() const { return name_; }
    const CommandArgs& args() const { return args_; }

    // Injected values. `window()` throws NoWindowError for a child web view.
    const std::string& window() const;
    const std::string& webview() const { return caller_.webview_label; }

    void finish(const CommandOutcome& outcome);
    // Answers with JSON text that the body wrote itself, for records with their own number format.
    void resolve_json_text(std::string json);
    void reject(std::string message);

    // Runs one step of a body, turning argument and injection failures into the channel's own
    // rejections so that nothing escapes unanswered.
    void attempt(const std::function<void()>& step);

private:
    platform::Desktop& desktop_;
    platform::Caller caller_;
    std::string name_;
    CommandArgs args_;
    platform::ReplyPtr reply_;
    bool answered_ = false;
};

using CallPtr = std::shared_ptr<CommandCall>;

struct Command {
    std::string_view name;
    // A synchronous body answers before it returns; an asynchronous one keeps the call and
    // answers later, so waiting never holds the event loop.
    std::function<CommandOutcome(CommandCall&)> sync;
    std::function<void(CallPtr)> async;
    // A synchronous body whose work is long (copying, hashing, installing) runs on the desktop's
    // one serialised worker, so the windows keep drawing; such bodies still run one at a time, in
    // the order their calls came.
    bool on_worker = false;
};

std::span<const Command> command_table();

// The one entrance of page calls into the host's own code. Every call is answered: an unknown
// name, malformed arguments or a failed body all reject the page's promise with a text.
void dispatch(platform::Desktop& desktop, platform::Caller caller, std::string_view name,
              std::string_view args_json, platform::ReplyPtr reply);

}  // namespace tarvelo
