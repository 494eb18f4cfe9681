/*
 * Dispatches commands through a fake desktop and checks that each call gets exactly one answer,
 * however its body ends: by returning, throwing, answering twice or forgetting to answer. Commands
 * differ in where they run, on the event loop, on a worker or in a continuation that finishes
 * later, and the tables here have one for each way. Queued jobs run only when the test drains the
 * desktop or empties its main loop by hand, so "not answered yet" can be checked without timing.
 * The last test uses a real worker thread instead.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/dispatch/call_errors.hpp"
#include "platform/serial_worker.hpp"
#include "support/page_call.hpp"

namespace tarvelo {
namespace {

using testing::FakeDesktop;
using testing::RecordingReply;

using Raise = std::function<void()>;

// With a raise that does nothing, the same body succeeds and answers "ok"; the test about reading
// arguments uses it that way.
Body returning(Raise raise) {
    return [raise = std::move(raise)] {
        raise();
        return CommandOutcome(Json("ok"));
    };
}

// One command of each kind whose body throws what it is given; "later" throws in a continuation
// that runs after the body itself has returned, as a dialog's or a page's answer does.
std::vector<Command> throwing_table(const Raise& raise) {
    // Each lambda takes its own copy of raise, since the table outlives the reference passed in.
    return {
        {"on_loop", Runs::event_loop, Guard::none, [raise](CommandCall&) { return returning(raise); }},
        {"on_worker", Runs::file_worker, Guard::none, [raise](CommandCall&) { return returning(raise); }},
        {"later",
         Runs::later,
         Guard::none,
         {},
         [raise](CommandCall&) -> LaterBody {
             return [raise](const CallPtr& call) {
                 // answering ties the job to the call, so that a throw inside it becomes that
                 // call's answer. A catch around the body alone could not help, because the body
                 // has already returned when this job runs.
                 call->desktop().run_on_worker(platform::Worker::file_jobs, answering(call, [raise] { raise(); }));
             };
         }},
        {"reading", Runs::file_worker, Guard::operator_window,
         [raise](CommandCall&) -> Body {
             // Throws while the arguments are read, before there is a body to run. The return
             // below is reached only when raise does nothing.
             raise();
             return {};
         }},
        {"next", Runs::short_worker, Guard::none,
         [](CommandCall&) -> Body { return [] { return CommandOutcome(Json(1)); }; }},
    };
}

TEST(CallAnswers, AThrowingBodyOfEveryKindIsAnsweredWithATextAndTheWorkerGoesOn) {
    struct Case {
        const char* what;
        Raise raise;
        std::function<std::string(std::string_view)> text;
    };
    // An exception that is not derived from std::exception has no message, so its text is built
    // from the command name and an empty detail.
    const Case cases[] = {
        {"exhausted memory", [] { throw std::bad_alloc(); },
         [](std::string_view name) { return call_errors::out_of_memory(name); }},
        {"a standard exception", [] { throw std::runtime_error("диск недоступен"); },
         [](std::string_view name) { return call_errors::internal_failure(name, "диск недоступен"); }},
        {"anything else", [] { throw 7; },
         [](std::string_view name) { return call_errors::internal_failure(name, {}); }},
    };
    for (const auto& c : cases) {
        const auto table = throwing_table(c.raise);
        // One desktop serves all four commands of a case, so damage left by one failure would show
        // in the calls that follow.
        FakeDesktop desktop;
        for (std::string_view name : {"on_loop", "on_worker", "later", "reading"}) {
            auto failed = std::make_shared<RecordingReply>();
            auto next = std::make_shared<RecordingReply>();
            dispatch(table, desktop, testing::kOperatorPage, name, "{}", failed);
            dispatch(table, desktop, testing::kOperatorPage, "next", "{}", next);
            desktop.drain();
            EXPECT_EQ(failed->error, c.text(name)) << c.what << " in " << name;
            // The error text alone would not reveal a call that was answered twice; the counter
            // does.
            EXPECT_EQ(failed->answers, 1) << c.what << " in " << name;
            EXPECT_EQ(next->value, "1") << c.what << " in " << name;
        }
    }
}

TEST(CallAnswers, ACallDroppedWithoutAnAnswerIsRejectedOnceItsLastHolderLetsGo) {
    // "forgetful" ignores the call it is given. When the last CallPtr to it goes away, the call
    // rejects itself with the unanswered text, so the page is not left waiting.
    const std::vector<Command> table = {
        {"forgetful", Runs::later, Guard::none, {}, [](CommandCall&) -> LaterBody { return [](const CallPtr&) {}; }},
        {"twice",
         Runs::later,
         Guard::none,
         {},
         [](CommandCall&) -> LaterBody {
             return [](const CallPtr& call) {
                 // The first answer wins: the later finish changes neither the recorded error nor
                 // the count.
                 call->reject("первый");
                 call->finish(Json(2));
             };
         }},
    };
    FakeDesktop desktop;
    auto forgotten = std::make_shared<RecordingReply>();
    auto twice = std::make_shared<RecordingReply>();
    dispatch(table, desktop, testing::kOperatorPage, "forgetful", "{}", forgotten);
    dispatch(table, desktop, testing::kOperatorPage, "twice", "{}", twice);
    desktop.drain();
    EXPECT_EQ(forgotten->error, call_errors::unanswered("forgetful"));
    EXPECT_EQ(forgotten->answers, 1);
    EXPECT_EQ(twice->error, "первый");
    EXPECT_EQ(twice->answers, 1);
}

TEST(CallAnswers, TheArgumentsOfAWorkerCommandAreReadOnTheWorker) {
    // The raise does nothing here, so what matters is when each answer arrives and not a failure
    // in the body.
    const auto table = throwing_table([] {});
    FakeDesktop desktop;
    for (std::string_view args : {"{not json", "{}"}) {
        auto on_worker = std::make_shared<RecordingReply>();
        auto on_loop = std::make_shared<RecordingReply>();
        dispatch(table, desktop, testing::kOperatorPage, "next", std::string(args), on_worker);
        dispatch(table, desktop, testing::kOperatorPage, "on_loop", std::string(args), on_loop);
        // Runs the event loop's jobs only and leaves the worker's queued. Each job is taken off
        // the queue before it runs, so a job that queues another one is followed up by the same
        // loop.
        while (!desktop.main_loop.empty()) {
            auto job = std::move(desktop.main_loop.front());
            desktop.main_loop.pop_front();
            job();
        }
        // Even "{not json" has no answer yet, so a worker command's arguments are not parsed on
        // the event loop, where a large text would hold up the window. The event loop command has
        // been answered by now, with good and bad arguments alike.
        EXPECT_EQ(on_worker->answers, 0) << args;
        EXPECT_EQ(on_loop->answers, 1) << args;
        desktop.drain();
        EXPECT_EQ(on_worker->answers, 1) << args;
    }
}

// A page that opens something with a call that answers later and then steers it with a plain one
// must find it open: the event loop runs a page's calls in the order they came.
TEST(CallAnswers, CallsForTheEventLoopRunInTheOrderThePageSentThem) {
    std::vector<std::string> ran;
    // ran is captured by reference and the name by value. The vector is declared before the table
    // and the desktop, so it outlives the jobs that write to it.
    const auto noting = [&ran](const std::string& name) {
        return [&ran, name](CommandCall&) -> Body {
            return [&ran, name] {
                ran.push_back(name);
                return CommandOutcome(Json(nullptr));
            };
        };
    };
    // "open" answers later and the other two are plain event loop commands. If one kind ran at
    // once while the other was queued, "steer" would overtake the "open" sent before it.
    const std::vector<Command> table = {
        {"open",
         Runs::later,
         Guard::none,
         {},
         [&ran](CommandCall&) -> LaterBody {
             return [&ran](const CallPtr& call) {
                 ran.emplace_back("open");
                 call->finish(Json(nullptr));
             };
         }},
        {"steer", Runs::event_loop, Guard::none, noting("steer")},
        {"look", Runs::event_loop, Guard::none, noting("look")},
    };
    FakeDesktop desktop;
    for (const char* name : {"open", "steer", "open", "look"}) {
        // The replies are thrown away because only the order in ran is of interest.
        dispatch(table, desktop, testing::kOperatorPage, name, "{}", std::make_shared<RecordingReply>());
    }
    desktop.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"open", "steer", "open", "look"}));
}

TEST(CallAnswers, TheRealWorkerRunsTheNextJobAfterOneThatThrows) {
    platform::SerialWorker worker;
    std::promise<int> done;
    // An exception that leaves a thread's function ends the whole process, so the worker has to
    // catch around each job. The second job throws an int, which a handler for std::exception
    // alone would let through.
    worker.post([] { throw std::bad_alloc(); });
    worker.post([] { throw 1; });
    worker.post([&] { done.set_value(42); });
    // The promise owns its shared state from construction, so the future may be fetched even after
    // the value has been set.
    auto answer = done.get_future();
    // The time limit turns a worker that stopped taking jobs into a failed test; get() without it
    // would block for good.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 42);
}

}  // namespace
}  // namespace tarvelo
