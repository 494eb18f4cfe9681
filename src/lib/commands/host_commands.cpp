/*
 * Routes the commands about the machine, the stored files and the stage window to their functions.
 * Each row pairs a name with a thread choice, a guard and a lambda that reads the arguments and
 * returns the body to run. Stage window work stays on the event loop, while importing and storage
 * queries go to workers. Saving an export is the exception: it gets the call itself and answers
 * through it later.
 */
#include "lib/commands/command_groups.hpp"
#include "lib/stage/host_info.hpp"
#include "lib/stage/stage_window.hpp"
#include "lib/storage/device_identity.hpp"
#include "lib/storage/export_saving.hpp"
#include "lib/storage/media_import.hpp"
#include "lib/storage/program_copy.hpp"
#include "lib/storage/storage_repair.hpp"

namespace tarvelo {

namespace {

// The guard is chosen row by row: basic information and opening, closing or querying the stage are
// open to callers without one, while storage, reloading the stage and ending its page need the
// operator window.
const Command kHostCommands[] = {
    {"host_info", Runs::event_loop, Guard::none, [](CommandCall&) -> Body { return [] { return host_info_cmd(); }; }},
    {"system_info", Runs::event_loop, Guard::none,
     [](CommandCall&) -> Body { return [] { return system_info_cmd(); }; }},
    // Reads a few small kernel files; GL is asked on the event-loop thread, once.
    {"machine_info", Runs::event_loop, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] { return machine_info_cmd(desktop, "/proc"); };
     }},
    {"import_media", Runs::file_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         // The source path is read while the body is being made, so the worker thread gets its own
         // copy and need not touch the call. The desktop is only referenced and must outlive the
         // work.
         return [&desktop = call.desktop(), source = call.args().string("sourcePath")] {
             return import_media_cmd(desktop, source);
         };
     }},
    {"get_device_uid", Runs::short_worker, Guard::operator_window,
     [](CommandCall& call) -> Body { return [&desktop = call.desktop()] { return get_device_uid_cmd(desktop); }; }},
    {"stored_program", Runs::short_worker, Guard::operator_window,
     [](CommandCall& call) -> Body { return [&desktop = call.desktop()] { return stored_program_cmd(desktop); }; }},
    {"page_storage_held", Runs::short_worker, Guard::operator_window,
     [](CommandCall& call) -> Body {
         // The flag is copied into the body for the same reason: the short worker runs it after
         // this lambda has returned.
         return [&desktop = call.desktop(), holds = call.args().boolean("holds")] {
             return page_storage_held_cmd(desktop, holds);
         };
     }},
    {"storage_repairs", Runs::event_loop, Guard::operator_window,
     [](CommandCall&) -> Body { return [] { return storage_repairs_cmd(); }; }},
    {"open_stage_window", Runs::event_loop, Guard::none,
     [](CommandCall& call) -> Body { return [&desktop = call.desktop()] { return open_stage_window_cmd(desktop); }; }},
    {"close_stage_window", Runs::event_loop, Guard::none,
     [](CommandCall& call) -> Body { return [&desktop = call.desktop()] { return close_stage_window_cmd(desktop); }; }},
    {"reload_stage_window", Runs::event_loop, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] { return reload_stage_window_cmd(desktop); };
     }},
    {"end_hung_stage_page", Runs::event_loop, Guard::operator_window,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] { return end_hung_stage_page_cmd(desktop); };
     }},
    {"is_stage_open", Runs::event_loop, Guard::none,
     [](CommandCall& call) -> Body { return [&desktop = call.desktop()] { return is_stage_open_cmd(desktop); }; }},
    {"save_export_file",
     Runs::later,
     Guard::operator_window,
     {},
     [](CommandCall& call) -> LaterBody {
         // The request is read from the arguments before the body exists, so malformed ones fail
         // without a save being started. The body is mutable because it moves the request out,
         // which also means it can serve only one run.
         return [request = read_export_request(call.args())](const CallPtr& later) mutable {
             save_export_file(later, std::move(request));
         };
     }},
};

}  // namespace

// The table is a constant array with static lifetime, so the span stays valid after the return.
std::span<const Command> host_commands() { return kHostCommands; }

}  // namespace tarvelo
