/*
 * Reads typed values out of a call's JSON arguments. The getters share find, which gives null both
 * for a missing key and for arguments that are not an object. Except in optional_string, that null
 * becomes an ArgumentError carrying the key, just as a wrong type does.
 */
#include "lib/dispatch/command_args.hpp"

namespace tarvelo {

const Json* CommandArgs::find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

std::string CommandArgs::string(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_string()) throw ArgumentError(std::string(key));
    return value->get<std::string>();
}

std::optional<std::string> CommandArgs::optional_string(std::string_view key) const {
    const Json* value = find(key);
    // Only a missing or null value counts as absent; a present value such as 5 still throws below.
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw ArgumentError(std::string(key));
    return value->get<std::string>();
}

double CommandArgs::number(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_number()) throw ArgumentError(std::string(key));
    return value->get<double>();
}

bool CommandArgs::boolean(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_boolean()) throw ArgumentError(std::string(key));
    return value->get<bool>();
}

const Json& CommandArgs::array(std::string_view key) const {
    const Json* value = find(key);
    if (!value || !value->is_array()) throw ArgumentError(std::string(key));
    // Refers into the stored arguments, so it must not outlive this object.
    return *value;
}

}  // namespace tarvelo
