#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/command_error.hpp"
#include "platform/desktop.hpp"

namespace tarvelo {

struct DeviceFile {
    std::string device_uid;
    std::string created_at;
};

// The record as stored in `device.json`; nothing when the text is not such a record.
std::optional<DeviceFile> read_device_file(std::string_view content);
std::string write_device_file(const DeviceFile& file);

// 1 to 100 characters of "-", ASCII digits and ASCII letters.
bool valid_device_uid(std::string_view uid);

// Seconds since 1970 (a clock before 1970 counts as 0) as "YYYY-MM-DDThh:mm:ss+00:00".
std::string utc_timestamp(std::int64_t seconds_since_epoch);

// Answers the stored identifier, or makes, stores and answers a new one when the file is missing,
// unreadable, malformed or holds an invalid identifier.
CommandOutcome load_or_create_device_uid(const std::filesystem::path& data_dir);

CommandOutcome get_device_uid_cmd(platform::Desktop& desktop);

}  // namespace tarvelo
