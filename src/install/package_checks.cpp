/*
 * Holds the rules that a package's two JSON records and its size must meet. check_manifest yields
 * the id and version, which check_header then compares with those of the header record, so it has
 * to run first. The size is tested both as declared by the header and as the entries add up. A
 * check stops at its first failure and returns the text of it; nothing is kept between calls.
 */
#include "install/package_checks.hpp"

#include "base/strict_json.hpp"

namespace tarvelo::install {

namespace {

// Splits at every ".", keeping empty parts, and tests each.
template <typename PartTest>
std::size_t count_parts_passing(std::string_view text, PartTest&& part_ok, bool& all_ok) {
    // Text without a dot is one part, and empty text is one empty part, so the count is at least
    // 1. "1..2" gives three parts and, for the empty middle one, all_ok false.
    std::size_t parts = 0;
    all_ok = true;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('.', start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        ++parts;
        // The emptiness test is needed here because `only` accepts an empty part. The loop goes on
        // after a failure so that the returned count stays complete.
        if (part.empty() || !part_ok(part)) all_ok = false;
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool only(std::string_view part, bool (*allowed)(char)) {
    for (char c : part) {
        if (!allowed(c)) return false;
    }
    return true;
}

// Plain range comparisons keep the answer independent of the locale; upper-case letters fail.
bool id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool digit_char(char c) { return c >= '0' && c <= '9'; }

// Returns a pointer into `object`, valid only while that value lives unchanged; null stands for
// both a missing key and a value that is no object.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it != object.end() ? &*it : nullptr;
}

const Json* string_member(const Json& object, const char* key) {
    const Json* found = member(object, key);
    return found && found->is_string() ? found : nullptr;
}

}  // namespace

bool is_valid_game_id(std::string_view id) {
    bool all_ok = false;
    // The count is dropped because an id may have one part or several: "chess" and "a.b-2" both
    // pass, "a." does not.
    count_parts_passing(
        id, [](std::string_view part) { return only(part, id_char); }, all_ok);
    return all_ok;
}

bool is_valid_version(std::string_view version) {
    bool all_ok = false;
    const std::size_t parts = count_parts_passing(
        version, [](std::string_view part) { return only(part, digit_char); }, all_ok);
    // "1.2.3" passes and "1.2" fails on the count. Leading zeros are accepted, so "1.02.3" is
    // valid and is a different text from "1.2.3".
    return all_ok && parts == 3;
}

Expected<ManifestIdentity, std::string> check_manifest(std::string_view manifest_data) {
    auto parsed = parse_strict_json(manifest_data);
    if (!parsed) return unexpected("manifest.json некорректен: " + parsed.error());
    const Json& manifest = *parsed;
    // Both arrays share one order, and the indexes 0 to 2 below rely on it. The fourth key only
    // has to be present as a string.
    const Json* members[4] = {};
    const char* keys[4] = {"id", "version", "sdkVersion", "hostMinVersion"};
    for (int i = 0; i < 4; ++i) {
        members[i] = string_member(manifest, keys[i]);
        if (!members[i]) return unexpected("manifest.json: отсутствует " + std::string(keys[i]));
    }
    const std::string id = members[0]->get<std::string>();
    const std::string version = members[1]->get<std::string>();
    const std::string sdk = members[2]->get<std::string>();
    if (!is_valid_game_id(id)) return unexpected("manifest.json: некорректный id «" + id + "»");
    if (!is_valid_version(version)) return unexpected("manifest.json: некорректный version «" + version + "»");
    if (sdk != "1.0") return unexpected("manifest.json: неподдерживаемая версия SDK «" + sdk + "» (нужна 1.0)");
    const Json* screen = member(manifest, "screen");
    // string_member also returns null when `screen` is no object, so a missing screen, a wrong
    // type and a missing entry all end in the same message.
    const Json* entry = screen ? string_member(*screen, "entry") : nullptr;
    if (!entry) return unexpected(std::string("manifest.json: отсутствует screen.entry"));
    if (entry->get<std::string>() != kScreenEntry) {
        return unexpected("manifest.json: screen.entry должен быть «screen/index.html», получено «" +
                          entry->get<std::string>() + "»");
    }
    return ManifestIdentity{id, version};
}

Expected<TvpkManifest, std::string> check_header(std::string_view header_data, const ManifestIdentity& manifest) {
    auto header = read_tvpk_manifest(header_data);
    if (!header) return unexpected("TVPK.json некорректен: " + header.error());
    // Both optionals are tested before the comparisons below dereference them.
    if (!header->game_id) return unexpected(std::string("TVPK.json: отсутствует gameId"));
    if (!header->version) return unexpected(std::string("TVPK.json: отсутствует version"));
    if (manifest.id != *header->game_id) {
        return unexpected("Несоответствие: manifest.id «" + manifest.id + "» != TVPK.gameId «" + *header->game_id +
                          "»");
    }
    if (manifest.version != *header->version) {
        return unexpected("Несоответствие: manifest.version «" + manifest.version + "» != TVPK.version «" +
                          *header->version + "»");
    }
    // The move takes the record out of the local Expected; returning *header alone would copy it.
    return std::move(*header);
}

PackageCheck check_declared_size(std::uint64_t declared) {
    // The limit itself is allowed: 536870912 bytes pass, 536870913 do not.
    if (declared <= kPackageSizeLimit) return {};
    return unexpected("Пакет слишком большой: " + std::to_string(declared) + " байт, лимит " +
                      std::to_string(kPackageSizeLimit) + " байт");
}

PackageCheck check_content_size(std::uint64_t sum) {
    if (sum <= kPackageSizeLimit) return {};
    return unexpected("Пакет превышает лимит размера: " + std::to_string(sum) + " байт");
}

PackageCheck check_size_limits(const TvpkManifest& header, const PackageEntries& entries) {
    // A header without a package size counts as 0 and passes this step, leaving the limit to the
    // sum of the entries' data. Names and archive headers are not part of that sum.
    if (auto declared = check_declared_size(header.package_size.value_or(0)); !declared) return declared;
    std::uint64_t sum = 0;
    for (const auto& entry : entries) sum += entry.data.size();
    return check_content_size(sum);
}

}  // namespace tarvelo::install
