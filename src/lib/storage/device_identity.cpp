/*
 * Keeps one identifier per data folder in a small JSON record. A load reads the record, parses it
 * and checks the identifier; a failure at any of these steps leads to the same place, where a
 * fresh record is made and written atomically over the old one. The identifier is answered only
 * once it is stored, so a caller never gets one that the next start would not find.
 */
#include "lib/storage/device_identity.hpp"

#include <chrono>
#include <cstdio>

#include "base/random.hpp"
#include "base/system_io.hpp"
#include "install/folder_ops.hpp"
#include "lib/storage/atomic_file.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The record is some hundred bytes; anything far larger (or no regular file) is no record of ours
// and is replaced like a malformed one.
constexpr std::size_t kDeviceFileLimit = 64 * 1024;

std::optional<std::string> read_whole(const std::filesystem::path& path) {
    auto bytes = install::read_whole_file(path, kDeviceFileLimit);
    // The reason for the failure is dropped, since the caller replaces the record whatever went
    // wrong.
    if (!bytes) return std::nullopt;
    return std::string(bytes->view());
}

std::int64_t now_seconds() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

}  // namespace

std::optional<DeviceFile> read_device_file(std::string_view content) {
    // The JSON reader would skip a byte-order mark; the stored record never has one.
    if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value, which the object test below
    // turns away.
    const Json parsed = Json::parse(content.begin(), content.end(), nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto uid = parsed.find("device_uid");
    auto created = parsed.find("created_at");
    // Both keys must be present and hold strings; further keys are ignored, and the text of
    // `created_at` is not checked.
    if (uid == parsed.end() || created == parsed.end() || !uid->is_string() || !created->is_string()) {
        return std::nullopt;
    }
    return DeviceFile{uid->get<std::string>(), created->get<std::string>()};
}

std::string write_device_file(const DeviceFile& file) {
    return Json{{"device_uid", file.device_uid}, {"created_at", file.created_at}}.dump(2);
}

bool valid_device_uid(std::string_view uid) {
    if (uid.empty() || uid.size() > 100) return false;
    for (char c : uid) {
        // Plain range tests keep the locale out of it, and a byte above 0x7F fails whether char is
        // signed or not.
        const bool allowed = c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!allowed) return false;
    }
    return true;
}

std::string utc_timestamp(std::int64_t seconds_since_epoch) {
    const std::int64_t seconds = seconds_since_epoch < 0 ? 0 : seconds_since_epoch;
    const std::int64_t days = seconds / 86400;
    const std::int64_t second_of_day = seconds % 86400;
    // Civil date from a day count, on 400-year eras counted from 0000-03-01.
    const std::int64_t z = days + 719468;
    // An era is 146097 days. For 2000-02-29 `days` is 11016, so z is 730484, the era 4 and the day
    // of the era 146096, its last.
    const std::int64_t era = z / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    // Leap days are taken out before dividing by 365. In the example 146096 / 365 would give year
    // 400, outside the era; corrected it is 145999 / 365 = 399.
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Years start in March here, so the leap day comes last and months follow a pattern of 153
    // days in five. Day 365 of the example gives month 11 and day 29.
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    // January and February close the March-based year, so they belong to the next civil one: 399 +
    // 1600 + 1 = 2000.
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld+00:00", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(second_of_day / 3600), static_cast<long long>(second_of_day / 60 % 60),
                  static_cast<long long>(second_of_day % 60));
    return text;
}

CommandOutcome load_or_create_device_uid(const std::filesystem::path& data_dir) {
    const std::filesystem::path path = data_dir / "device.json";
    if (auto content = read_whole(path)) {
        if (auto stored = read_device_file(*content); stored && valid_device_uid(stored->device_uid)) {
            return Json(stored->device_uid);
        }
    }
    const DeviceFile fresh{random_uuid_v4(), utc_timestamp(now_seconds())};
    std::error_code error;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(data_dir, error);
    if (error) return command_error("Не удалось создать каталог: " + system_error_text(error));
    if (auto written = write_file_atomically(path, write_device_file(fresh)); !written) {
        return command_error("Не удалось сохранить идентификатор устройства: " + written.error());
    }
    return Json(fresh.device_uid);
}

CommandOutcome get_device_uid_cmd(platform::Desktop& desktop) {
    auto data_dir = desktop.data_dir();
    if (!data_dir) return command_error(data_dir.error());
    return load_or_create_device_uid(*data_dir);
}

}  // namespace tarvelo
