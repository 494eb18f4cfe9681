#include "lib/call_errors.hpp"
#include "lib/command_groups.hpp"
#include "lib/guards.hpp"
#include "lib/read_data_file.hpp"
#include "lib/updater.hpp"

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
void open_dialog(CallPtr call) {
    if (auto grant = require_facility_grant(call->window(), call->name()); !grant) {
        return call->finish(unexpected(grant.error()));
    }
    platform::OpenDialogOptions options;
    options.multiple = call->args().boolean("multiple");
    options.filters = read_filters(call->args());
    call->desktop().show_open_dialog(options, [call](platform::OpenDialogAnswer answer) {
        if (!answer) return call->finish(command_error(answer.error()));
        call->finish(answer->has_value() ? dialog_paths(**answer) : Json(nullptr));
    });
}

// Runs `Body` only for a window that holds the facility's grant; the grant is checked before the
// arguments are read.
template <CommandOutcome (*Body)(CommandCall&)>
CommandOutcome granted(CommandCall& call) {
    if (auto grant = require_facility_grant(call.window(), call.name()); !grant) return unexpected(grant.error());
    return Body(call);
}

CommandOutcome read_file(CommandCall& call) {
    const std::string path = call.args().string("path");
    auto data_dir = call.desktop().data_dir();
    if (!data_dir) return command_error(data_dir.error());
    return read_data_file(*data_dir, path);
}

CommandOutcome restart(CommandCall& call) {
    call.desktop().restart();
    return Json(nullptr);
}

// Answers null when no newer release is offered, else what the page shows of the offer.
void update_check(CallPtr call) {
    if (auto grant = require_facility_grant(call->window(), call->name()); !grant) {
        return call->finish(unexpected(grant.error()));
    }
    const UpdaterSettings settings = app_updater_settings();
    check_for_update(call->desktop(), settings, [call, settings](auto offer) {
        if (!offer) return call->finish(command_error(offer.error()));
        call->finish(offer->has_value() ? update_offer_json(**offer, settings.running_version) : Json(nullptr));
    });
}

// `version` names the offer the operator agreed to; a manifest that offers another by now fails.
void update_download_and_install(CallPtr call) {
    if (auto grant = require_facility_grant(call->window(), call->name()); !grant) {
        return call->finish(unexpected(grant.error()));
    }
    download_and_install_update(call->desktop(), app_updater_settings(), call->args().string("version"),
                                [call](Expected<void, std::string> done) {
                                    call->finish(done ? CommandOutcome(Json(nullptr)) : command_error(done.error()));
                                });
}

// Nothing is held between a check and an installation, so there is nothing to let go.
CommandOutcome update_release(CommandCall&) { return Json(nullptr); }

const Command kFacilityCommands[] = {
    {"dialog_open", {}, open_dialog},
    {"fs_read_file", granted<read_file>, {}, true},
    {"process_restart", granted<restart>, {}},
    {"updater_check", {}, update_check},
    {"updater_download_and_install", {}, update_download_and_install},
    {"updater_release", granted<update_release>, {}},
};

}  // namespace

std::span<const Command> facility_commands() { return kFacilityCommands; }

}  // namespace tarvelo
