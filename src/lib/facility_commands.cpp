#include "lib/call_errors.hpp"
#include "lib/command_groups.hpp"
#include "lib/guards.hpp"
#include "lib/read_data_file.hpp"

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

// This build has no self-update; the operator page is told so in plain words.
CommandOutcome update_check(CommandCall&) { return command_error(call_errors::updates_unavailable()); }

const Command kFacilityCommands[] = {
    {"dialog_open", {}, open_dialog},
    {"fs_read_file", granted<read_file>, {}, true},
    {"process_restart", granted<restart>, {}},
    {"updater_check", granted<update_check>, {}},
};

}  // namespace

std::span<const Command> facility_commands() { return kFacilityCommands; }

}  // namespace tarvelo
