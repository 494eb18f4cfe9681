/*
 * Carries a page call from its name and JSON text to a single answer. dispatch finds the command,
 * parses the arguments and binds them with the reply into a shared CommandCall, then starts the
 * body inline, on the worker or on the event loop's next turn. The body runs inside attempt, and
 * its answer goes out through finish, resolve_json_text or reject, which share the answered_ flag.
 */
#include "lib/dispatcher.hpp"

#include "lib/call_errors.hpp"

namespace tarvelo {

CommandCall::CommandCall(platform::Desktop& desktop, platform::Caller caller, std::string name, Json args,
                         platform::ReplyPtr reply)
    : desktop_(desktop),
      caller_(std::move(caller)),
      name_(std::move(name)),
      args_(std::move(args)),
      reply_(std::move(reply)) {}

const std::string& CommandCall::window() const {
    if (!caller_.window_label) throw NoWindowError{};
    return *caller_.window_label;
}

void CommandCall::finish(const CommandOutcome& outcome) {
    // The first answer wins; a later one is dropped silently, so a body may reject after it has
    // already finished.
    if (answered_) return;
    answered_ = true;
    if (outcome) {
        reply_->resolve(outcome->dump());
    } else {
        reply_->reject(outcome.error().message);
    }
}

void CommandCall::resolve_json_text(std::string json) {
    if (answered_) return;
    answered_ = true;
    reply_->resolve(std::move(json));
}

void CommandCall::reject(std::string message) {
    if (answered_) return;
    answered_ = true;
    reply_->reject(std::move(message));
}

void CommandCall::attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (const ArgumentError& e) {
        reject(call_errors::invalid_argument(name_, e.key()));
    } catch (const NoWindowError&) {
        reject(call_errors::no_window(name_));
    }
}

void dispatch(platform::Desktop& desktop, platform::Caller caller, std::string_view name,
              std::string_view args_json, platform::ReplyPtr reply) {
    const Command* command = nullptr;
    for (const Command& candidate : command_table()) {
        if (candidate.name == name) {
            command = &candidate;
            break;
        }
    }
    if (!command) {
        reply->reject(call_errors::unknown_command(name));
        return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which is answered here
    // because no CommandCall exists yet.
    Json args = Json::parse(args_json.begin(), args_json.end(), nullptr, false);
    if (args.is_discarded()) {
        reply->reject(call_errors::malformed_call());
        return;
    }
    // The reply moves into the call here, so from this point answers must go through the call.
    auto call = std::make_shared<CommandCall>(desktop, std::move(caller), std::string(name), std::move(args),
                                              std::move(reply));
    if (command->async) {
        // Started from the event loop's next turn, so the dispatcher itself never waits.
        desktop.run_on_main([call, body = command->async] { call->attempt([&] { body(call); }); });
        return;
    }
    if (command->on_worker) {
        // The job holds its own share of the call and a copy of the body, as dispatch returns
        // before it runs.
        desktop.run_on_worker([call, body = command->sync] { call->attempt([&] { call->finish(body(*call)); }); });
        return;
    }
    call->attempt([&] { call->finish(command->sync(*call)); });
}

}  // namespace tarvelo
