#include "lib/dispatch/dispatcher.hpp"

#include <new>
#include <optional>

#include "lib/dispatch/call_errors.hpp"
#include "lib/dispatch/guards.hpp"

namespace tarvelo {

CommandCall::CommandCall(platform::Desktop& desktop, platform::Caller caller, std::string name, Json args,
                         platform::ReplyPtr reply)
    : desktop_(desktop),
      caller_(std::move(caller)),
      name_(std::move(name)),
      args_(std::move(args)),
      reply_(std::move(reply)) {}

CommandCall::~CommandCall() {
    if (!claim_answer()) return;
    try {
        reply_->reject(call_errors::unanswered(name_));
    } catch (...) {
        // Nothing is left to answer with; the page's call stays pending rather than the program ending.
    }
}

const std::string& CommandCall::window() const {
    if (!caller_.window_label) throw NoWindowError{};
    return *caller_.window_label;
}

void CommandCall::finish(const CommandOutcome& outcome) {
    if (!outcome) return reject(outcome.error().message);
    // A path in a reply may hold bytes that are no UTF-8; they become U+FFFD rather than a failure.
    std::string json = outcome->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (claim_answer()) reply_->resolve(std::move(json));
}

void CommandCall::resolve_json_text(std::string json) {
    if (claim_answer()) reply_->resolve(std::move(json));
}

void CommandCall::reject(std::string message) {
    if (claim_answer()) reply_->reject(std::move(message));
}

void CommandCall::attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (const ArgumentError& e) {
        reject(call_errors::invalid_argument(name_, e.key()));
    } catch (const NoWindowError&) {
        reject(call_errors::no_window(name_));
    } catch (const std::bad_alloc&) {
        reject(call_errors::out_of_memory(name_));
    } catch (const std::exception& e) {
        reject(call_errors::internal_failure(name_, e.what()));
    } catch (...) {
        reject(call_errors::internal_failure(name_, {}));
    }
}

namespace {

CommandCheck check_guard(Guard guard, const CommandCall& call) {
    switch (guard) {
        case Guard::operator_window: return require_operator(call.window());
        case Guard::browser_operator: return require_browser_operator(call.webview());
        case Guard::facility_grant: return require_facility_grant(call.window(), call.name());
        case Guard::none: break;
    }
    return {};
}

// Injection first, then the arguments in their order, then the guard, then the body; the facility
// grant alone is checked before the arguments.
void run(const Command& command, const CallPtr& call) {
    call->attempt([&] {
        if (command.guard == Guard::operator_window) call->window();
        const auto passes = [&] {
            auto allowed = check_guard(command.guard, *call);
            if (!allowed) call->finish(unexpected(allowed.error()));
            return static_cast<bool>(allowed);
        };
        const bool grant_first = command.guard == Guard::facility_grant;
        if (grant_first && !passes()) return;
        if (command.runs == Runs::later) {
            LaterBody body = command.read_later(*call);
            if (grant_first || passes()) body(call);
            return;
        }
        Body body = command.read(*call);
        if (grant_first || passes()) call->finish(body());
    });
}

std::optional<platform::Worker> worker_of(Runs runs) {
    switch (runs) {
        case Runs::short_worker: return platform::Worker::short_jobs;
        case Runs::file_worker: return platform::Worker::file_jobs;
        case Runs::secret_worker: return platform::Worker::secret_store;
        case Runs::event_loop:
        case Runs::later: break;
    }
    return std::nullopt;
}

// Reads the arguments' text and runs the call. A command that runs on a worker has its text read
// there too: a package sent as base64 is hundreds of megabytes of JSON, too much to read on the
// event loop while the stage draws.
void start(const Command& command, platform::Desktop& desktop, platform::Caller caller, std::string_view name,
           std::string args_json, const platform::ReplyPtr& reply) {
    auto begin = [command, &desktop, caller = std::move(caller), name = std::string(name),
                  args_json = std::move(args_json), reply]() mutable {
        CallPtr call;
        try {
            Json args = Json::parse(args_json.begin(), args_json.end(), nullptr, false);
            std::string().swap(args_json);
            if (args.is_discarded()) return reply->reject(call_errors::malformed_call());
            call = std::make_shared<CommandCall>(desktop, std::move(caller), name, std::move(args), reply);
        } catch (const std::bad_alloc&) {
            return reply->reject(call_errors::out_of_memory(name));
        } catch (const std::exception& e) {
            return reply->reject(call_errors::internal_failure(name, e.what()));
        }
        run(command, call);
    };
    // Calls for the event loop start from its next turn, so the dispatcher itself never waits, and
    // all of them in the order the pages sent them: a page that opens a view and then steers it
    // finds the view there.
    if (const auto worker = worker_of(command.runs)) return desktop.run_on_worker(*worker, std::move(begin));
    desktop.run_on_main(std::move(begin));
}

}  // namespace

void dispatch(std::span<const Command> table, platform::Desktop& desktop, platform::Caller caller,
              std::string_view name, std::string args_json, const platform::ReplyPtr& reply) {
    const Command* command = nullptr;
    for (const Command& candidate : table) {
        if (candidate.name == name) {
            command = &candidate;
            break;
        }
    }
    if (!command) return reply->reject(call_errors::unknown_command(name));
    // Until a call holds the reply, a failure here (no room to queue the job) is answered directly.
    try {
        start(*command, desktop, std::move(caller), name, std::move(args_json), reply);
    } catch (const std::bad_alloc&) {
        reply->reject(call_errors::out_of_memory(name));
    } catch (const std::exception& e) {
        reply->reject(call_errors::internal_failure(name, e.what()));
    }
}

void dispatch(platform::Desktop& desktop, platform::Caller caller, std::string_view name, std::string args_json,
              const platform::ReplyPtr& reply) {
    dispatch(command_table(), desktop, std::move(caller), name, std::move(args_json), reply);
}

}  // namespace tarvelo
