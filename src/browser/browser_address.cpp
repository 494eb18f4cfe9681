#include "browser/browser_address.hpp"

#include "browser/unicode_text.hpp"
#include "browser/url_text.hpp"

namespace tarvelo::browser {

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_white_space(std::string_view text) {
    std::u32string code_points = decode_utf8(text);
    std::size_t begin = 0, end = code_points.size();
    while (begin < end && is_white_space(code_points[begin])) ++begin;
    while (end > begin && is_white_space(code_points[end - 1])) --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) append_utf8(out, code_points[i]);
    return out;
}

}  // namespace

Expected<ParsedUrl, std::string> normalize_browser_url(std::string_view text) {
    std::string address = trim_white_space(text);
    if (address.empty()) return unexpected(std::string("Пустой адрес"));
    if (address.find("://") == std::string::npos) address = "https://" + address;
    auto parsed = parse_url(address);
    if (!parsed) return unexpected("Некорректный адрес: " + parsed.error());
    if (parsed->scheme != "http" && parsed->scheme != "https") {
        return unexpected("Схема «" + parsed->scheme + "» не поддерживается браузером");
    }
    return parsed;
}

std::string_view address_scheme(std::string_view address) { return address.substr(0, address.find(':')); }

}  // namespace tarvelo::browser
