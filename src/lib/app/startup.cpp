#include "lib/app/startup.hpp"

#include <pthread.h>

#include <memory>
#include <optional>

#include "app_config.hpp"
#include "lib/app/app_context.hpp"
#include "lib/dispatch/dispatcher.hpp"
#include "lib/games/game_scheme.hpp"
#include "lib/games/install_commands.hpp"
#include "lib/serving/asset_table.hpp"
#include "lib/storage/data_dir.hpp"
#include "lib/storage/program_copy.hpp"
#include "lib/storage/storage_repair.hpp"
#include "platform/answer_plan.hpp"
#include "platform/running_program.hpp"
#include "platform/serial_worker.hpp"
#include "update/update_files.hpp"

namespace tarvelo {

namespace {

constexpr std::size_t kContextStack = 0x800000;

// The context is built on its own thread with a large stack, and the main thread waits for it.
platform::AppContext build_context_on_own_thread(const LoopbackServices& loopback) {
    struct Job {
        const LoopbackServices& loopback;
        std::optional<platform::AppContext> context;
        std::exception_ptr failure;
    } job{loopback, {}, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kContextStack);
    pthread_t thread;
    int created = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            pthread_setname_np(pthread_self(), "app-context");
            try {
                job->context = build_app_context(job->loopback);
            } catch (...) {
                job->failure = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (created != 0) throw StartupFailure("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
    return std::move(*job.context);
}

}  // namespace

int run() {
    // Before any page can list, serve or install a game: the state a killed installation left
    // is completed or undone, and its leftovers cleared.
    recover_interrupted_work(app_data_dir());
    // An update cut short by a kill or a power cut is undone before anything else runs.
    if (const auto program = platform::running_program_file(); !program.empty()) {
        update::recover_update(program.parent_path());
    }
    // Damaged databases of the pages' storage are moved aside before the web context can open them:
    // the pages then start on fresh ones, and the console reports what was lost.
    remember_storage_repairs(repair_web_storage(web_storage_dirs().data));
    platform::ApplicationBuilder builder;
    // Game files are found and opened off the event loop, and their bodies read on GIO's threads as
    // the web view takes them: a large game file never holds up the windows.
    auto game_requests = std::make_shared<platform::SerialWorker>();
    builder.register_scheme(
        "tvpk", [game_requests](const platform::HttpRequest& request, platform::SchemeResponder respond) {
            game_requests->post([request, respond = std::move(respond)] {
                respond(platform::planned_response(request, serve_game_file(request, app_data_dir()),
                                                   {std::string(config::kAppPageOrigin)}));
            });
        });
    builder.set_command_handler(
        [](platform::Desktop& desktop, platform::Caller caller, const std::string& name, std::string args,
           const platform::ReplyPtr& reply) { dispatch(desktop, std::move(caller), name, std::move(args), reply); });
    builder.set_event_watch(keep_program_from_sync);
    // The loopback servers start first: the pages' policy and bridge name their origins.
    const LoopbackServices loopback = start_loopback_services(embedded_app_assets());
    return builder.run(build_context_on_own_thread(loopback));
}

}  // namespace tarvelo
