#include "lib/commands/command_groups.hpp"
#include "lib/dispatch/call_errors.hpp"
#include "lib/storage/read_data_file.hpp"
#include "lib/updates/updater.hpp"

namespace tarvelo {

namespace {

// `filters`: [{"name": text, "extensions": [text, …]}, …]; anything else is a malformed argument.
std::vector<platform::FileFilter> read_filters(const CommandArgs& args) {
    std::vector<platform::FileFilter> filters;
    for (const Json& entry : args.array("filters")) {
        auto name = entry.is_object() ? entry.find("name") : Json::const_iterator{};
        auto extensions = entry.is_object() ? entry.find("extensions") : Json::const_iterator{};
        if (!entry.is_object() || name == entry.end() || !name->is_string() || extensions == entry.end() ||
            !extensions->is_array()) {
            throw ArgumentError("filters");
        }
        platform::FileFilter filter{name->get<std::string>(), {}};
        for (const Json& extension : *extensions) {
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
void open_dialog(const CallPtr& call, const platform::OpenDialogOptions& options) {
    call->desktop().show_open_dialog(options, answering(call, [call](platform::OpenDialogAnswer answer) {
                                         if (!answer) return call->finish(command_error(answer.error()));
                                         call->finish(answer->has_value() ? dialog_paths(**answer) : Json(nullptr));
                                     }));
}

CommandOutcome read_file(platform::Desktop& desktop, const std::string& path) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    return read_data_file(*data_dir, path);
}

// Answers null when no newer release is offered, else what the page shows of the offer.
void update_check(const CallPtr& call) {
    const UpdaterSettings settings = app_updater_settings();
    check_for_update(
        call->desktop(), settings,
        answering(call, [call, settings](Expected<std::optional<update::UpdateOffer>, std::string> offer) {
            if (!offer) return call->finish(command_error(offer.error()));
            call->finish(offer->has_value() ? update_offer_json(**offer, settings.running_version) : Json(nullptr));
        }));
}

// `version` names the offer the operator agreed to; a manifest that offers another by now fails.
void update_download_and_install(const CallPtr& call, std::string version) {
    download_and_install_update(call->desktop(), app_updater_settings(), std::move(version),
                                answering(call, [call](const Expected<void, std::string>& done) {
                                    call->finish(done ? CommandOutcome(Json(nullptr)) : command_error(done.error()));
                                }));
}

const Command kFacilityCommands[] = {
    {"dialog_open",
     Runs::later,
     Guard::facility_grant,
     {},
     [](CommandCall& call) -> LaterBody {
         platform::OpenDialogOptions options;
         options.multiple = call.args().boolean("multiple");
         options.filters = read_filters(call.args());
         return [options = std::move(options)](const CallPtr& later) { open_dialog(later, options); };
     }},
    // Reading a file of up to its limit and encoding it takes long enough to hold the windows.
    {"fs_read_file", Runs::file_worker, Guard::facility_grant,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop(), path = call.args().string("path")] { return read_file(desktop, path); };
     }},
    {"process_restart", Runs::event_loop, Guard::facility_grant,
     [](CommandCall& call) -> Body {
         return [&desktop = call.desktop()] {
             desktop.restart();
             return CommandOutcome(Json(nullptr));
         };
     }},
    {"updater_check",
     Runs::later,
     Guard::facility_grant,
     {},
     [](CommandCall&) -> LaterBody { return [](const CallPtr& later) { update_check(later); }; }},
    {"updater_download_and_install",
     Runs::later,
     Guard::facility_grant,
     {},
     [](CommandCall& call) -> LaterBody {
         return [version = call.args().string("version")](const CallPtr& later) {
             update_download_and_install(later, version);
         };
     }},
    // Nothing is held between a check and an installation, so there is nothing to let go.
    {"updater_release", Runs::event_loop, Guard::facility_grant,
     [](CommandCall&) -> Body { return [] { return CommandOutcome(Json(nullptr)); }; }},
};

}  // namespace

std::span<const Command> facility_commands() { return kFacilityCommands; }

}  // namespace tarvelo
