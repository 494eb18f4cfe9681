/*
 * Turns a page load that failed into a Russian message and an HTML document to put in its place.
 * The function made by load_failure_reporter builds the message, emits it with the address as a
 * JSON event on the desktop, and then returns a document chosen by window. Text meets HTML
 * escaping in load_failure_page, so messages stay plain until then.
 */
#include "browser/load_failure.hpp"

#include "base/json.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo::browser {

namespace {

// An address can be as long as a page likes; the message only has to name it.
constexpr std::size_t kAddressShown = 200;

// Always valid UTF-8: the text travels to the pages as JSON.
std::string shown_address(std::string_view address) {
    if (address.size() <= kAddressShown) return lossy_utf8(address);
    // The cut counts bytes and may split a character, so it comes before lossy_utf8, which repairs
    // the torn end.
    return lossy_utf8(address.substr(0, kAddressShown)) + "…";
}

// Working byte by byte is enough, because bytes of a multi-byte UTF-8 character never equal these
// ASCII marks. The text a<b becomes a&lt;b.
void append_escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

}  // namespace

std::string load_failure_message(std::string_view address, platform::LoadFailure failure) {
    const std::string named = "«" + shown_address(address) + "»";
    switch (failure) {
        case platform::LoadFailure::not_found:
            return "Сайт " + named + " не найден — проверьте адрес и подключение к интернету";
        case platform::LoadFailure::unreachable:
            return "Сайт " + named + " не отвечает — проверьте адрес и подключение к интернету";
        case platform::LoadFailure::insecure: return "Сайт " + named + " не прошёл проверку защищённого соединения";
        case platform::LoadFailure::other: break;
    }
    return "Не удалось загрузить страницу " + named;
}

std::string load_failure_page(std::string_view message, std::string_view title) {
    std::string page = "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>";
    append_escaped(page, title);
    page +=
        "</title><style>html,body{height:100%;margin:0}body{display:flex;flex-direction:column;align-items:center;"
        "justify-content:center;gap:12px;padding:24px;box-sizing:border-box;background:#16181d;color:#c9ced8;"
        "font:16px/1.5 sans-serif;text-align:center}h1{margin:0;font-size:22px;color:#f2f4f8}"
        "p{margin:0;max-width:640px;overflow-wrap:anywhere}</style></head><body><h1>";
    // The title goes out twice, in the head and as the heading, and is escaped each time.
    append_escaped(page, title);
    page += "</h1><p>";
    append_escaped(page, message);
    page += "</p></body></html>";
    return page;
}

std::string_view audience_failure_page() {
    return "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title></title>"
           "<style>html,body{height:100%;margin:0;background:#000}</style></head><body></body></html>";
}

std::function<std::string(std::string_view, platform::LoadFailure)> load_failure_reporter(platform::Desktop& desktop,
                                                                                          std::string_view parent) {
    // The parent name is copied because the view may not outlive this call. The desktop is held by
    // reference and must outlive the returned function.
    return [&desktop, parent = std::string(parent)](std::string_view address, platform::LoadFailure failure) {
        std::string message = load_failure_message(address, failure);
        // The event carries the address in full length, while the message holds at most its first
        // 200 bytes.
        const Json payload = {{"parent", parent}, {"address", lossy_utf8(address)}, {"message", message}};
        desktop.emit(kLoadFailedEvent, payload.dump());
        return parent == "stage" ? std::string(audience_failure_page()) : load_failure_page(message);
    };
}

}  // namespace tarvelo::browser
