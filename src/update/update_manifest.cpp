/*
 * Decides whether a release described by a JSON manifest may be offered, and whether its
 * signature's comment really names that release. read_update_manifest turns the text into an offer
 * for this platform, passing the version through compare_versions and the download link through
 * is_allowed_update_address. check_signed_version later compares the offered version with the
 * signed one and tests again that it is newer. The functions keep no state; refusals come back as
 * error texts, while "nothing newer" is a success without an offer.
 */
#include "update/update_manifest.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/strict_json.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo::update {

namespace {

// Yields at least one part, since empty text gives a single 0. Digits are read up to the first
// other character in a part, so "v1.10.x-rc2" gives 1, 10 and 0.
std::vector<unsigned long long> version_parts(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));
    std::vector<unsigned long long> parts;
    while (true) {
        const std::size_t end = text.find('.');
        const std::string_view part = text.substr(0, end);
        // The bound used below is the largest value for which value * 10 + 9 still fits. A
        // saturated number stays saturated, so two overlong numbers compare as equal.
        unsigned long long value = 0;
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) break;
            // Saturates rather than wraps, so an absurdly long number still sorts as large.
            value = value > (~0ULL - 9) / 10 ? ~0ULL : value * 10 + static_cast<unsigned>(c - '0');
        }
        parts.push_back(value);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

// Takes what follows the scheme and gives the host without its port: "localhost:8080/x" gives
// "localhost". An empty result means refusal, as for user information before an '@' or a port that
// is empty or not all digits.
std::string_view host_of(std::string_view rest) {
    const std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.find('@') != std::string_view::npos) return {};
    if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return {};
        authority = authority.substr(0, colon);
    }
    return authority;
}

// Null stands both for a missing member and for one that is not a string. The pointer reaches into
// `object`, so it lasts only as long as the parsed document.
const std::string* string_member(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
    const auto left = version_parts(a);
    const auto right = version_parts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const unsigned long long x = i < left.size() ? left[i] : 0;
        const unsigned long long y = i < right.size() ? right[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<std::string> signed_release_version(std::string_view trusted_comment) {
    std::optional<std::string> version;
    while (!trusted_comment.empty()) {
        const std::size_t end = trusted_comment.find_first_of(" \t");
        const std::string_view field = trusted_comment.substr(0, end);
        if (field.starts_with(kSignedVersionField)) {
            // A second field refuses the comment even when it repeats the same version, so the
            // answer never depends on which field comes first.
            if (version) return std::nullopt;
            version = std::string(field.substr(kSignedVersionField.size()));
        }
        if (end == std::string_view::npos) break;
        trusted_comment.remove_prefix(end + 1);
    }
    if (version && version->empty()) return std::nullopt;
    return version;
}

Expected<void, std::string> check_signed_version(std::string_view trusted_comment, std::string_view offered_version,
                                                 std::string_view running_version) {
    const auto signed_version = signed_release_version(trusted_comment);
    if (!signed_version) return unexpected(std::string("Подпись обновления не называет версию выпуска"));
    // Compared as text, so a signed "1.2" does not match an offered "1.2.0", although
    // compare_versions calls them equal.
    if (*signed_version != offered_version) {
        return unexpected("Подпись принадлежит версии " + lossy_utf8(*signed_version) + ", а предлагается версия " +
                          std::string(offered_version) + ": обновление не установлено");
    }
    if (compare_versions(*signed_version, running_version) <= 0) {
        return unexpected("Версия " + *signed_version + " не новее установленной " + std::string(running_version) +
                          ": обновление не установлено");
    }
    return {};
}

bool is_allowed_update_address(std::string_view address, bool allow_loopback_http) {
    constexpr std::string_view kHttps = "https://";
    constexpr std::string_view kHttp = "http://";
    for (char c : address) {
        // A backslash is refused because some URL parsers read it as a slash and would then see a
        // different host than host_of does.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') return false;
    }
    // Schemes and loopback names are matched exactly, so upper-case spellings are refused.
    if (address.starts_with(kHttps)) return !host_of(address.substr(kHttps.size())).empty();
    if (!allow_loopback_http || !address.starts_with(kHttp)) return false;
    const std::string_view host = host_of(address.substr(kHttp.size()));
    return host == "127.0.0.1" || host == "localhost";
}

Expected<std::optional<UpdateOffer>, std::string> read_update_manifest(std::string_view text,
                                                                       std::string_view running_version,
                                                                       bool allow_loopback_http) {
    const auto fault = [](const std::string& why) { return unexpected("Неверный манифест обновления: " + why); };
    if (text.size() > kManifestSizeLimit) return fault("слишком большой");
    auto parsed = parse_strict_json(text);
    if (!parsed) return fault(parsed.error());
    const Json& manifest = *parsed;
    if (!manifest.is_object()) return fault("ожидался объект");
    const std::string* version = string_member(manifest, "version");
    if (!version || version->empty()) return fault("нет версии");
    // Answered before the platforms are looked at, so an old release without a build for this
    // platform is no fault.
    if (compare_versions(*version, running_version) <= 0) return std::optional<UpdateOffer>{};

    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) return fault("нет списка платформ");
    const auto entry = platforms->find(std::string(kUpdatePlatform));
    if (entry == platforms->end() || !entry->is_object()) {
        return fault("нет сборки для " + std::string(kUpdatePlatform));
    }
    const std::string* url = string_member(*entry, "url");
    const std::string* signature = string_member(*entry, "signature");
    if (!url || !signature) return fault("у сборки нет адреса или подписи");
    if (!is_allowed_update_address(*url, allow_loopback_http)) return fault("адрес сборки не https");

    UpdateOffer offer;
    offer.version = *version;
    offer.url = *url;
    offer.signature = *signature;
    // Notes and date are optional: when absent or not strings, they leave their fields empty.
    if (const std::string* notes = string_member(manifest, "notes")) offer.notes = *notes;
    if (const std::string* date = string_member(manifest, "pub_date")) offer.date = *date;
    return std::optional<UpdateOffer>(std::move(offer));
}

}  // namespace tarvelo::update
