/*
 * Parses HTTP/1.x request heads out of raw connection bytes and formats response heads.
 * RequestHeadReader gathers bytes in add and, in next, runs parse_request_head over all of them,
 * cutting off a head once it is complete and otherwise applying the size and time limits. The
 * parser is strict: it refuses doubtful input instead of repairing it, and can do so before the
 * head is whole.
 */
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

// The characters HTTP allows in a method or header name; spaces, colons and control characters are
// not among them.
bool token_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool control_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// Only the list is lowered, so `token` must be given in lower case.
bool contains_token(std::string_view list, std::string_view token) {
    std::string lowered(list);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find(token) != std::string::npos;
}

// Every CR must start a CR LF and every LF end one; no other control character but the tab.
// Checked on what has come so far, so a bad head is refused before it is whole.
bool framing_is_clean(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            // A CR as the very last byte passes, since its LF may still be on the way; the next
            // call sees the pair and decides.
            if (i + 1 < bytes.size() && bytes[i + 1] != '\n') return false;
        } else if (c == '\n') {
            if (i == 0 || bytes[i - 1] != '\r') return false;
        } else if (c != '\t' && control_char(c)) {
            return false;
        }
    }
    return true;
}

std::size_t count_headers(const std::vector<HttpHeader>& headers, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(headers.begin(), headers.end(), [&](const HttpHeader& h) {
        return h.name.size() == name.size() && std::equal(name.begin(), name.end(), h.name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    }));
}

}  // namespace

HeadState parse_request_head(std::string_view buffer, RequestHead& head) {
    const auto end = buffer.find("\r\n\r\n");
    // With the closing empty line present, only the bytes up to it are checked: what follows may
    // be a body, where any byte is allowed.
    if (!framing_is_clean(end == std::string_view::npos ? buffer : buffer.substr(0, end + 4)))
        return HeadState::Malformed;
    if (end == std::string_view::npos) return HeadState::Incomplete;
    // From here on `head` is overwritten, and a malformed request leaves it half filled, so it is
    // to be used only after Complete. An incomplete one leaves it untouched.
    head = RequestHead{};
    head.length = end + 4;
    // Keeps the last line's own CR LF, so each search for a line end below succeeds. For "GET /
    // HTTP/1.1", "Host: a" and the empty line, `end` is 23, the length 27, and `lines` holds 25
    // bytes.
    std::string_view lines = buffer.substr(0, end + 2);

    const auto first_end = lines.find("\r\n");
    const std::string_view request_line = lines.substr(0, first_end);
    lines.remove_prefix(first_end + 2);
    const auto space1 = request_line.find(' ');
    const auto space2 = request_line.rfind(' ');
    // Splits at the first and the last space. With fewer than two spaces there are no three parts;
    // a surplus space ends up in the target, which is refused below.
    if (space1 == std::string_view::npos || space1 == space2) return HeadState::Malformed;
    const std::string_view method = request_line.substr(0, space1);
    const std::string_view target = request_line.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = request_line.substr(space2 + 1);
    if (method.empty() || !std::all_of(method.begin(), method.end(), token_char)) return HeadState::Malformed;
    // Only a target that starts with a slash is taken, so a full address or "*" is malformed.
    if (target.empty() || target.front() != '/' || target.find_first_of(" \t") != std::string_view::npos)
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
        // Refuses a line without a colon and one with an empty name.
        if (colon == 0 || colon == std::string_view::npos) return HeadState::Malformed;
        const std::string_view name = line.substr(0, colon);
        // A name with white space before its colon, or a folded line, is read differently by
        // different servers: refused.
        if (!std::all_of(name.begin(), name.end(), token_char)) return HeadState::Malformed;
        head.request.headers.push_back({std::string(name), std::string(trim(line.substr(colon + 1)))});
    }
    if (count_headers(head.request.headers, "Host") != 1 || count_headers(head.request.headers, "Content-Length") > 1)
        return HeadState::Malformed;
    const std::string* connection = head.request.header("Connection");
    // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes it unless asked to keep
    // it.
    head.keep_alive = version == "HTTP/1.1" ? !(connection && contains_token(*connection, "close"))
                                            : (connection && contains_token(*connection, "keep-alive"));
    return HeadState::Complete;
}

RequestHeadReader::RequestHeadReader(Clock::duration head_limit, std::size_t max_head)
    : head_limit_(head_limit), max_head_(max_head) {}

void RequestHeadReader::add(std::string_view bytes, Clock::time_point now) {
    if (bytes.empty()) return;
    // Set only when the buffer was empty, so later bytes of the same head do not push the deadline
    // back.
    if (buffer_.empty()) started_ = now;
    buffer_.append(bytes);
}

// Limits are weighed only while the head is incomplete: one that has become whole is handed out
// even if it came late. A malformed head stays in the buffer, so asking again gives the same
// answer.
HeadState RequestHeadReader::next(Clock::time_point now, RequestHead& head) {
    const HeadState state = parse_request_head(buffer_, head);
    if (state == HeadState::Complete) {
        buffer_.erase(0, head.length);
        // Bytes left over already belong to the next head, so its time starts now; with none left,
        // no deadline runs until add brings some.
        started_ = buffer_.empty() ? std::nullopt : std::optional(now);
        return state;
    }
    if (state != HeadState::Incomplete) return state;
    if (buffer_.size() > max_head_) return HeadState::TooLarge;
    // Reaching the deadline exactly counts as late: with a limit of 10 s, a head begun at 5 s
    // expires at 15 s, the moment deadline() names.
    if (started_ && now >= *started_ + head_limit_) return HeadState::Expired;
    return HeadState::Incomplete;
}

std::optional<RequestHeadReader::Clock::time_point> RequestHeadReader::deadline() const {
    if (!started_) return std::nullopt;
    return *started_ + head_limit_;
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // An unlisted status still gets a word, so the status line keeps its three parts.
        default: return "Status";
    }
}

// Writes the headers in the given order and adds none itself, so a Content-Length or Connection
// header must come from the caller.
std::string response_head(int status, const std::vector<HttpHeader>& headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
    for (const auto& header : headers) head += header.name + ": " + header.value + "\r\n";
    return head + "\r\n";
}

}  // namespace tarvelo::platform
