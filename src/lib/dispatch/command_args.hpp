#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace tarvelo {

// Thrown by CommandArgs when a key is missing or has the wrong JSON type; the dispatcher turns
// it into the channel's invalid-argument rejection before any guard runs.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(std::string key) : std::runtime_error(key), key_(std::move(key)) {}
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

class CommandArgs {
public:
    explicit CommandArgs(Json args) : args_(std::move(args)) {}

    std::string string(std::string_view key) const;
    // Absent when the key is missing or null.
    std::optional<std::string> optional_string(std::string_view key) const;
    // Any JSON number, integer or fraction, as a double.
    double number(std::string_view key) const;
    bool boolean(std::string_view key) const;
    // A JSON array, whose elements the body reads itself.
    const Json& array(std::string_view key) const;

private:
    const Json* find(std::string_view key) const;
    Json args_;
};

}  // namespace tarvelo
