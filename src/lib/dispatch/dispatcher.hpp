#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/command_error.hpp"
#include "lib/dispatch/command_args.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

// Thrown when a command needs the calling window but the caller is a child web view.
struct NoWindowError {};

// One page call on its way through a body. Shared so that bodies answering later can keep it
// alive until they answer; the reply is given exactly once, and a call dropped without an answer
// is rejected when its last holder lets go, so no page promise waits for ever.
class CommandCall : public std::enable_shared_from_this<CommandCall> {
public:
    CommandCall(platform::Desktop& desktop, platform::Caller caller, std::string name, Json args,
                platform::ReplyPtr reply);
    ~CommandCall();
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;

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

    // Runs one step of a body and answers with a text whatever it throws: argument and injection
    // failures as the channel's own rejections, anything else (exhausted memory included) as an
    // internal failure of this command.
    void attempt(const std::function<void()>& step);

private:
    bool claim_answer() { return !answered_.exchange(true); }

    platform::Desktop& desktop_;
    platform::Caller caller_;
    std::string name_;
    CommandArgs args_;
    platform::ReplyPtr reply_;
    std::atomic<bool> answered_ = false;
};

using CallPtr = std::shared_ptr<CommandCall>;

// Wraps a continuation of a body that answers later (a dialog's answer, a page's reply, a job
// on a worker) so that whatever it throws still answers the call.
template <typename Step>
auto answering(CallPtr call, Step step) {
    return [call = std::move(call), step = std::move(step)](auto&&... values) mutable {
        call->attempt([&] { step(std::forward<decltype(values)>(values)...); });
    };
}

// Where a body runs. Short bodies run on the event loop; bodies that touch the disk or the secret
// store on one of the desktop's workers, so the windows keep drawing meanwhile; bodies that wait
// for someone (a dialog, a page) start on the event loop's next turn and answer when the wait ends.
// Each worker runs its calls one at a time, in the order they came, but the workers run side by
// side: a page that asks for its token, its device or the games list is not kept waiting
// while a large video is imported from a slow disk or a game installs, nor while the secret store
// waits to be unlocked. What must stay in order stays on one worker: games are installed and
// removed on the file worker alone, the program's copy is read and written on the short one.
enum class Runs {
    event_loop,
    // The data folder's short reads and writes (platform::Worker::short_jobs).
    short_worker,
    // Long file work: copying, hashing, installing, removing (platform::Worker::file_jobs).
    file_worker,
    // The system's secret store (platform::Worker::secret_store).
    secret_worker,
    later,
};

// Who may call. The window guards take the calling window (which a child web view has not), the
// browser guard the calling web view. The facility grant is checked before the arguments are
// read; the other guards after them, so a malformed call is refused the same way whoever sends it.
enum class Guard { none, operator_window, browser_operator, facility_grant };

// A body with its arguments read and bound. One that runs on the event loop or a worker gives
// its outcome back; one that answers later keeps the call and answers through it.
using Body = std::function<CommandOutcome()>;
using LaterBody = std::function<void(CallPtr)>;

struct Command {
    std::string_view name;
    Runs runs;
    Guard guard;
    // Reads the JSON arguments in their order and binds them; argument failures are thrown.
    std::function<Body(CommandCall&)> read = {};
    std::function<LaterBody(CommandCall&)> read_later = {};
};

std::span<const Command> command_table();

// The one entrance of page calls into the host's own code. Every call is answered: an unknown
// name, malformed arguments, a refused caller, a failed or throwing body all reject the page's
// promise with a text.
void dispatch(platform::Desktop& desktop, platform::Caller caller, std::string_view name, std::string args_json,
              const platform::ReplyPtr& reply);
void dispatch(std::span<const Command> table, platform::Desktop& desktop, platform::Caller caller,
              std::string_view name, std::string args_json, const platform::ReplyPtr& reply);

}  // namespace tarvelo
