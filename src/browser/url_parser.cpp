/*
 * Parses an absolute web address and writes it back in normalised form. parse_url cleans the
 * input, and Parser feeds it one code point at a time to a state machine that collects scheme,
 * credentials, host, port, path, query and fragment. Steps may move the pointer back so that the
 * next state sees the same code point again. Once the end marker has been handled, serialize joins
 * the collected parts. There is no base address, so relative input fails.
 */
#include "browser/url_parser.hpp"

#include <optional>
#include <vector>

#include "base/unicode_text.hpp"
#include "browser/url_host.hpp"
#include "browser/url_text.hpp"

namespace tarvelo::browser {

namespace {

// Lies outside the Unicode range, so decoded text cannot contain it. States that encode what they
// read must exclude it first.
constexpr char32_t kEof = 0xFFFFFFFF;
constexpr const char* kEmptyHost = "empty host";
constexpr const char* kInvalidPort = "invalid port number";
constexpr const char* kNoBase = "relative URL without a base";

std::optional<unsigned> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// The file scheme is special too but has no default port, hence the separate test.
bool is_special(std::string_view scheme) { return default_port(scheme) || scheme == "file"; }

// Accepts the old form C| as well as C:, while the normalised check below takes the colon alone.
bool is_windows_drive_letter(std::u32string_view s) {
    return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// The second argument must already be in lower case, as only the first is folded.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (ascii_lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(lower[i])) return false;
    }
    return true;
}

// Escaped dots count as dots, so %2E%2E climbs a directory just as .. does.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// The input with leading and trailing C0 controls and spaces cut off, and every tab and line
// break removed.
std::u32string prepare(std::string_view input) {
    std::u32string text = decode_utf8(input);
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] <= 0x20) ++begin;
    while (end > begin && text[end - 1] <= 0x20) --end;
    std::u32string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
    }
    return out;
}

// Each state handles one code point per step. A state that only needs to recognise where the next
// part begins steps the pointer back, and the loop in run then delivers that code point to the new
// state.
enum class State {
    scheme_start,
    scheme,
    special_authority_slashes,
    special_authority_ignore_slashes,
    path_or_authority,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

class Parser {
public:
    explicit Parser(std::u32string input) : input_(std::move(input)) {}

    // The end marker is delivered as a step of its own, so the last state can finish its part. If
    // that step moves the pointer back, the loop goes on and the next state receives the marker
    // too. The fields accumulate, so a Parser serves for one run.
    Expected<ParsedUrl, std::string> run() {
        for (pointer_ = 0;; ++pointer_) {
            if (auto failure = step(at(pointer_))) return unexpected(std::string(failure));
            if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
        }
        return ParsedUrl{scheme_, serialize()};
    }

private:
    char32_t at(std::ptrdiff_t i) const {
        return i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size()) ? input_[i] : kEof;
    }
    bool remaining_starts_with(char32_t c) const { return at(pointer_ + 1) == c; }
    bool special() const { return is_special(scheme_); }
    // Special schemes treat a backslash as a slash; in others it is ordinary text.
    bool slash(char32_t c) const { return c == '/' || (special() && c == '\\'); }
    bool ends_authority(char32_t c) const { return c == kEof || slash(c) || c == '?' || c == '#'; }

    const char* set_host() {
        auto host = parse_host(buffer_, special());
        if (!host) {
            // The text is kept in a member because the returned pointer must stay valid until run
            // has copied it.
            host_error_ = host.error();
            return host_error_.c_str();
        }
        host_ = std::move(*host);
        buffer_.clear();
        return nullptr;
    }

    // A slash of a file address moves on to `next`; anything else starts the path.
    void next_slash_or_path(char32_t c, State next) {
        if (c == '/' || c == '\\') {
            state_ = next;
        } else {
            state_ = State::path;
            --pointer_;
        }
    }

    void shorten_path() {
        if (scheme_ == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) return;
        if (!path_.empty()) path_.pop_back();
    }

    // Runs one state on one code point; gives a failure description or nothing.
    const char* step(char32_t c) {
        switch (state_) {
            case State::scheme_start:
                if (!is_ascii_alpha(c)) return kNoBase;
                buffer_ += ascii_lower(c);
                state_ = State::scheme;
                return nullptr;
            case State::scheme:
                if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer_ += ascii_lower(c);
                    return nullptr;
                }
                // Input without a scheme ends here: example.com/x reads as a possible scheme until
                // the slash. By contrast, localhost:8080 is taken as the scheme localhost with the
                // opaque path 8080.
                if (c != ':') return kNoBase;
                // The buffer holds only ASCII at this point, so narrowing to char loses nothing.
                for (char32_t s : buffer_) scheme_ += static_cast<char>(s);
                buffer_.clear();
                if (scheme_ == "file") {
                    state_ = State::file;
                } else if (special()) {
                    state_ = State::special_authority_slashes;
                } else if (remaining_starts_with('/')) {
                    state_ = State::path_or_authority;
                    ++pointer_;
                } else {
                    opaque_path_ = std::string();
                    state_ = State::opaque_path;
                }
                return nullptr;
            case State::special_authority_slashes:
                state_ = State::special_authority_ignore_slashes;
                if (c == '/' && remaining_starts_with('/')) {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                return nullptr;
            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state_ = State::authority;
                    --pointer_;
                }
                return nullptr;
            case State::path_or_authority:
                if (c == '/') {
                    state_ = State::authority;
                } else {
                    state_ = State::path;
                    --pointer_;
                }
                return nullptr;
            case State::authority:
                if (c == '@') {
                    // A further @ shows that the previous one belonged to the credentials, so it
                    // is put back in escaped form. In a@b@c the buffer b becomes %40b and the host
                    // is c.
                    if (at_sign_seen_) buffer_.insert(0, U"%40");
                    at_sign_seen_ = true;
                    for (char32_t code_point : buffer_) {
                        // The first colon separates name from password; later ones are part of the
                        // password. The flag lasts across several @ signs.
                        if (code_point == ':' && !password_token_seen_) {
                            password_token_seen_ = true;
                            continue;
                        }
                        append_percent_encoded(password_token_seen_ ? password_ : username_, code_point,
                                               EncodeSet::userinfo);
                    }
                    buffer_.clear();
                } else if (ends_authority(c)) {
                    if (at_sign_seen_ && buffer_.empty()) return kEmptyHost;
                    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
                    buffer_.clear();
                    state_ = State::host;
                } else {
                    buffer_ += c;
                }
                return nullptr;
            case State::host:
                // Colons inside brackets belong to an IPv6 address and do not start a port.
                if (c == ':' && !inside_brackets_) {
                    if (buffer_.empty()) return kEmptyHost;
                    if (auto failure = set_host()) return failure;
                    state_ = State::port;
                } else if (ends_authority(c)) {
                    --pointer_;
                    if (special() && buffer_.empty()) return kEmptyHost;
                    if (auto failure = set_host()) return failure;
                    state_ = State::path_start;
                } else {
                    if (c == '[') inside_brackets_ = true;
                    if (c == ']') inside_brackets_ = false;
                    buffer_ += c;
                }
                return nullptr;
            case State::port:
                if (is_ascii_digit(c)) {
                    // The cap stays above 65535, so a long run of digits is still refused below
                    // without overflowing.
                    port_digits_ = std::min<unsigned long>(port_digits_ * 10 + (c - '0'), 100000);
                    buffer_ += c;
                    return nullptr;
                }
                if (!ends_authority(c)) return kInvalidPort;
                // A colon without digits is accepted and leaves no port.
                if (!buffer_.empty()) {
                    if (port_digits_ > 65535) return kInvalidPort;
                    if (default_port(scheme_) != port_digits_) port_ = static_cast<unsigned>(port_digits_);
                    buffer_.clear();
                }
                state_ = State::path_start;
                --pointer_;
                return nullptr;
            case State::file:
                host_ = std::string();
                next_slash_or_path(c, State::file_slash);
                return nullptr;
            case State::file_slash: next_slash_or_path(c, State::file_host); return nullptr;
            case State::file_host:
                if (!ends_authority(c)) {
                    buffer_ += c;
                    return nullptr;
                }
                --pointer_;
                if (is_windows_drive_letter(buffer_)) {
                    // The drive letter becomes the start of the first path segment.
                    for (char32_t d : buffer_) append_utf8(segment_, d);
                    buffer_.clear();
                    state_ = State::path;
                } else if (buffer_.empty()) {
                    host_ = std::string();
                    state_ = State::path_start;
                } else {
                    if (auto failure = set_host()) return failure;
                    if (host_ == "localhost") host_ = std::string();
                    state_ = State::path_start;
                }
                return nullptr;
            case State::path_start:
                if (special()) {
                    state_ = State::path;
                    if (!slash(c)) --pointer_;
                } else if (c == '?') {
                    query_ = std::string();
                    state_ = State::query;
                } else if (c == '#') {
                    fragment_ = std::string();
                    state_ = State::fragment;
                } else if (c != kEof) {
                    state_ = State::path;
                    if (c != '/') --pointer_;
                }
                return nullptr;
            case State::path:
                if (c == kEof || slash(c) || c == '?' || c == '#') {
                    end_segment(c);
                } else {
                    append_percent_encoded(segment_, c, EncodeSet::path);
                }
                return nullptr;
            case State::opaque_path:
                if (c == '?') {
                    query_ = std::string();
                    state_ = State::query;
                } else if (c == '#') {
                    fragment_ = std::string();
                    state_ = State::fragment;
                } else if (c != kEof) {
                    append_percent_encoded(*opaque_path_, c, EncodeSet::c0_control);
                }
                return nullptr;
            case State::query:
                if (c == '#') {
                    fragment_ = std::string();
                    state_ = State::fragment;
                } else if (c != kEof) {
                    append_percent_encoded(*query_, c, special() ? EncodeSet::special_query : EncodeSet::query);
                }
                return nullptr;
            case State::fragment:
                if (c != kEof) append_percent_encoded(*fragment_, c, EncodeSet::fragment);
                return nullptr;
        }
        return nullptr;
    }

    // Stores the finished segment or applies it as a dot segment. When a dot segment ends the
    // path, an empty segment is added to keep the final slash: /a/b/.. gives /a/.
    void end_segment(char32_t c) {
        std::string segment = std::move(segment_);
        // A moved-from string has an unspecified value, so it is cleared before the next segment.
        segment_.clear();
        if (is_double_dot(segment)) {
            shorten_path();
            if (!slash(c)) path_.emplace_back();
        } else if (is_single_dot(segment)) {
            if (!slash(c)) path_.emplace_back();
        } else {
            // Only the first segment of a file path can be a drive; here C| becomes C:, the form
            // shorten_path recognises.
            if (scheme_ == "file" && path_.empty() && segment.size() == 2 && is_ascii_alpha(segment[0]) &&
                (segment[1] == ':' || segment[1] == '|')) {
                segment[1] = ':';
            }
            path_.push_back(std::move(segment));
        }
        if (c == '?') {
            query_ = std::string();
            state_ = State::query;
        } else if (c == '#') {
            fragment_ = std::string();
            state_ = State::fragment;
        }
    }

    std::string serialize() const {
        std::string out = scheme_ + ":";
        if (host_) {
            out += "//";
            if (!username_.empty() || !password_.empty()) {
                out += username_;
                if (!password_.empty()) out += ":" + password_;
                out += "@";
            }
            out += *host_;
            if (port_) out += ":" + std::to_string(*port_);
        }
        if (opaque_path_) {
            out += *opaque_path_;
        } else {
            // Without a host, a path starting with an empty segment would come out as two slashes
            // and read back as an authority. The added /. prevents that: the segments of
            // foo:/.//bar are an empty one and bar.
            if (!host_ && path_.size() > 1 && path_[0].empty()) out += "/.";
            for (const auto& segment : path_) out += "/" + segment;
        }
        // A query that is present but empty keeps its question mark; the same goes for the
        // fragment and its hash sign.
        if (query_) out += "?" + *query_;
        if (fragment_) out += "#" + *fragment_;
        return out;
    }

    std::u32string input_;
    std::ptrdiff_t pointer_ = 0;
    State state_ = State::scheme_start;
    // Raw text of the part being read. It is emptied before the next part begins, and in the port
    // state it only tells whether there were digits.
    std::u32string buffer_;
    std::string segment_;
    bool at_sign_seen_ = false;
    bool password_token_seen_ = false;
    bool inside_brackets_ = false;
    unsigned long port_digits_ = 0;
    std::string host_error_;

    std::string scheme_;
    std::string username_;
    std::string password_;
    // In the optional fields, no value means the part is absent, while an empty string means it
    // was given but empty; serialize treats the two differently.
    std::optional<std::string> host_;
    std::optional<unsigned> port_;
    std::vector<std::string> path_;
    std::optional<std::string> opaque_path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace

Expected<ParsedUrl, std::string> parse_url(std::string_view input) { return Parser(prepare(input)).run(); }

}  // namespace tarvelo::browser
