#include "platform/http_wire.hpp"

#include <algorithm>
#include <cctype>

namespace tarvelo::platform {

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool contains_token(std::string_view list, std::string_view token) {
    std::string lowered(list);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find(token) != std::string::npos;
}

}  // namespace

HeadState parse_request_head(std::string_view buffer, RequestHead& head) {
    const auto end = buffer.find("\r\n\r\n");
    if (end == std::string_view::npos) return HeadState::Incomplete;
    head = RequestHead{};
    head.length = end + 4;
    std::string_view lines = buffer.substr(0, end + 2);

    const auto first_end = lines.find("\r\n");
    const std::string_view request_line = lines.substr(0, first_end);
    lines.remove_prefix(first_end + 2);
    const auto space1 = request_line.find(' ');
    const auto space2 = request_line.rfind(' ');
    if (space1 == std::string_view::npos || space1 == space2) return HeadState::Malformed;
    const std::string_view method = request_line.substr(0, space1);
    const std::string_view target = request_line.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = request_line.substr(space2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), token_char)) return HeadState::Malformed;
    if (target.empty() || target.front() != '/' || target.find(' ') != std::string_view::npos)
        return HeadState::Malformed;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return HeadState::Malformed;

    head.request.method = std::string(method);
    head.request.uri = std::string(target);
    head.request.path = std::string(target.substr(0, target.find_first_of("?#")));
    while (!lines.empty()) {
        const auto line_end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, line_end);
        lines.remove_prefix(line_end + 2);
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return HeadState::Malformed;
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), token_char)) return HeadState::Malformed;
        head.request.headers.push_back({std::string(name), std::string(trim(line.substr(colon + 1)))});
    }
    const std::string* connection = head.request.header("Connection");
    head.keep_alive = version == "HTTP/1.1" ? !(connection && contains_token(*connection, "close"))
                                            : (connection && contains_token(*connection, "keep-alive"));
    return HeadState::Complete;
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string response_head(int status, const std::vector<HttpHeader>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
    for (const auto& header : headers) head += header.name + ": " + header.value + "\r\n";
    return head + "\r\n";
}

}  // namespace tarvelo::platform
