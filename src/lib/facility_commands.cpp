/*
 * Defines the commands behind the pages' built-in facilities: the open dialog, file reading,
 * restart and the update check. Each entry first reads its arguments into a body that owns them,
 * and the body does the work later. Bad arguments therefore throw while the body is being built,
 * before any dialog opens or file is read. The dialog answers through the call it keeps; the other
 * bodies return their outcome.
 */
#include "lib/call_errors.hpp"
#include "lib/command_groups.hpp"
#include "lib/read_data_file.hpp"

namespace tarvelo {

namespace {

// `filters`: [{"name": text, "extensions": [text, …]}, …]; anything else is a malformed argument.
std::vector<platform::FileFilter> read_filters(const CommandArgs& args) {
    std::vector<platform::FileFilter> filters;
    for (const Json& entry : args.array("filters")) {
        auto name = entry.is_object() ? entry.find("name") : Json::const_iterator{};
        auto extensions = entry.is_object() ? entry.find("extensions") : Json::const_iterator{};
        // The object test comes first and short-circuits, so the placeholder iterators of a
        // non-object entry are never compared or followed.
        if (!entry.is_object() || name == entry.end() || !name->is_string() || extensions == entry.end() ||
            !extensions->is_array()) {
            throw ArgumentError("filters");
        }
        platform::FileFilter filter{name->get<std::string>(), {}};
        for (const Json& extension : *extensions) {
            // One bad extension refuses the whole argument: ["png", 5] throws at the 5, and the
            // filters already collected are discarded. An empty "filters" array is accepted and
            // gives no filters.
            if (!extension.is_string()) throw ArgumentError("filters");
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

Json dialog_paths(const std::vector<std::filesystem::path>& paths) {
    Json list = Json::array();
    for (const auto& path : paths) list.push_back(path.string());
    return list;
}

// Answers an array of the chosen paths, or null when the operator cancels.
void open_dialog(const CallPtr& call, platform::OpenDialogOptions options) {
    call->desktop().show_open_dialog(options, answering(call, [call](platform::OpenDialogAnswer answer) {
                                         // The answer has three forms: an error rejects the call,
                                         // an empty optional means the dialog was cancelled, and a
                                         // value holds the chosen paths.
                                         if (!answer) return call->finish(command_error(answer.error()));
                                         call->finish(answer->has_value() ? dialog_paths(**answer) : Json(nullptr));
                                     }));
}

CommandOutcome read_file(platform::Desktop& desktop, const std::string& path) {
    auto data_dir = desktop.data_dir();
    // Without a data folder there is nothing to resolve the path against, so its error becomes the
    // command's answer.
    if (!data_dir) return command_error(data_dir.error());
    return read_data_file(*data_dir, path);
}

// The empty braces in the first entry skip the reader for bodies that return an outcome, since the
// dialog's body answers later.
const Command kFacilityCommands[] = {
    {"dialog_open", Runs::later, Guard::facility_grant, {},
     [](CommandCall& call) -> LaterBody {
         platform::OpenDialogOptions options;
         // Read before the filters, so when both are wrong the rejection names "multiple".
         options.multiple = call.args().boolean("multiple");
         options.filters = read_filters(call.args());
         return [options = std::move(options)](CallPtr later) { open_dialog(later, options); };
     }},
    // Reading a file of up to its limit and encoding it takes long enough to hold the windows.
    {"fs_read_file", Runs::worker, Guard::facility_grant,
     [](CommandCall& call) -> Body {
         // The path is copied into the body, which then no longer needs the call's arguments on
         // the worker; the desktop is held by reference and must outlive the job.
         return [&desktop = call.desktop(), path = call.args().string("path")] { return read_file(desktop, path); };
     }},
    {"process_restart", Runs::event_loop, Guard::facility_grant,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] {
             desktop.restart();
             return CommandOutcome(Json(nullptr));
         };
     }},
    // This build has no self-update; the operator page is told so in plain words.
    {"updater_check", Runs::event_loop, Guard::facility_grant,
     [](CommandCall&) -> Body { return [] { return CommandOutcome(command_error(call_errors::updates_unavailable())); }; }},
};

}  // namespace

// The span views a static array, so it stays valid while the program runs.
std::span<const Command> facility_commands() { return kFacilityCommands; }

}  // namespace tarvelo
