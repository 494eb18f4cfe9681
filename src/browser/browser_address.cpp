#include "browser/browser_address.hpp"

#include "base/unicode_text.hpp"
#include "browser/url_text.hpp"

namespace tarvelo::browser {

Expected<ParsedUrl, std::string> normalize_browser_url(std::string_view text) {
    std::string address(trim_white_space(text));
    if (address.empty()) return unexpected(std::string("Пустой адрес"));
    if (address.find("://") == std::string::npos) address = "https://" + address;
    auto parsed = parse_url(address);
    if (!parsed) return unexpected("Некорректный адрес: " + parsed.error());
    if (parsed->scheme != "http" && parsed->scheme != "https") {
        return unexpected("Схема «" + parsed->scheme + "» не поддерживается браузером");
    }
    return parsed;
}

// Without a ":" the whole text comes back. The result points into the text behind `address`, which
// must outlive it.
std::string_view address_scheme(std::string_view address) { return address.substr(0, address.find(':')); }

}  // namespace tarvelo::browser
