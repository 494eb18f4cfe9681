#include "browser/browser_probe.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>

#include "browser/number_text.hpp"
#include "base/unicode_text.hpp"
#include "base/json_text.hpp"

namespace tarvelo::browser {

namespace {

constexpr int kMaxDepth = 128;
constexpr const char* kExpected = "expected struct BrowserProbe";

struct Failure {
    std::string text;
};

// Numbers are read in the C locale whatever the desktop's locale says about decimal points.
double read_double(const std::string& text) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    BrowserProbe record() {
        skip_white_space();
        BrowserProbe probe;
        if (peek() == '{') {
            probe = object_record();
        } else if (peek() == '[') {
            probe = array_record();
        } else {
            fail(kExpected);
        }
        skip_white_space();
        if (at_ < text_.size()) fail("trailing characters");
        return probe;
    }

private:
    [[noreturn]] void fail(std::string text) { throw Failure{std::move(text)}; }

    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool at_end() const { return at_ >= text_.size(); }

    void skip_white_space() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    void expect(char c) {
        skip_white_space();
        if (at_end() || peek() != c) fail(std::string("expected '") + c + "'");
        ++at_;
    }

    // After an opening bracket: true when the container ends at once, else reads the separator
    // before the next element.
    bool next_element(char close, bool first) {
        skip_white_space();
        if (peek() == close) {
            ++at_;
            return false;
        }
        if (!first) {
            if (peek() != ',') fail("expected ',' or closing bracket");
            ++at_;
        }
        return true;
    }

    BrowserProbe object_record() {
        ++at_;
        std::optional<double> rx, ry, y;
        std::optional<std::string> debug;
        std::optional<bool> playing;
        for (bool first = true; next_element('}', first); first = false) {
            skip_white_space();
            if (peek() != '"') fail("expected a key");
            const std::string key = string();
            expect(':');
            skip_white_space();
            auto once = [&](auto& field, auto read) {
                if (field) fail("duplicate field `" + key + "`");
                field = read();
            };
            if (key == "rx") {
                once(rx, [&] { return number(); });
            } else if (key == "ry") {
                once(ry, [&] { return number(); });
            } else if (key == "y") {
                once(y, [&] { return number(); });
            } else if (key == "debug") {
                once(debug, [&] { return text_value(); });
            } else if (key == "playing") {
                once(playing, [&] { return boolean(); });
            } else {
                skip_value(2);
            }
        }
        if (!rx) fail("missing field `rx`");
        if (!ry) fail("missing field `ry`");
        if (!playing) fail("missing field `playing`");
        return BrowserProbe{*rx, *ry, y.value_or(0), debug.value_or(std::string()), *playing};
    }

    BrowserProbe array_record() {
        ++at_;
        BrowserProbe probe;
        int count = 0;
        for (bool first = true; next_element(']', first); first = false) {
            skip_white_space();
            switch (count++) {
                case 0: probe.rx = number(); break;
                case 1: probe.ry = number(); break;
                case 2: probe.y = number(); break;
                case 3: probe.debug = text_value(); break;
                case 4: probe.playing = boolean(); break;
                default: fail("trailing elements, expected struct BrowserProbe with 5 elements");
            }
        }
        if (count < 5) fail("invalid length " + std::to_string(count) + ", expected struct BrowserProbe with 5 elements");
        return probe;
    }

    double number() {
        const std::size_t start = at_;
        if (peek() == '-') ++at_;
        auto digits = [&] {
            const std::size_t from = at_;
            while (peek() >= '0' && peek() <= '9') ++at_;
            return at_ - from;
        };
        if (peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            fail("expected a number");
        }
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) fail("expected a fraction digit");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (digits() == 0) fail("expected an exponent digit");
        }
        const double value = read_double(std::string(text_.substr(start, at_ - start)));
        if (!std::isfinite(value)) fail("number out of range");
        return value;
    }

    bool boolean() {
        if (text_.substr(at_, 4) == "true") {
            at_ += 4;
            return true;
        }
        if (text_.substr(at_, 5) == "false") {
            at_ += 5;
            return false;
        }
        fail("expected a boolean");
    }

    std::string text_value() {
        if (peek() != '"') fail("expected a string");
        return string();
    }

    unsigned hex4() {
        if (at_ + 4 > text_.size()) fail("truncated escape");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                value |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                value |= c - 'A' + 10;
            } else {
                fail("invalid escape");
            }
        }
        return value;
    }

    std::string string() {
        ++at_;
        std::string out;
        while (true) {
            if (at_end()) fail("unterminated string");
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) fail("control character in string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_end()) fail("unterminated string");
            switch (text_[at_++]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t code = hex4();
                    if (code >= 0xDC00 && code <= 0xDFFF) fail("lone surrogate");
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (text_.substr(at_, 2) != "\\u") fail("lone surrogate");
                        at_ += 2;
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("lone surrogate");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append_utf8(out, code);
                    break;
                }
                default: fail("invalid escape");
            }
        }
    }

    // Reads and drops one well-formed value at nesting level `depth`.
    void skip_value(int depth) {
        const char c = peek();
        if (c == '{' || c == '[') {
            if (depth > kMaxDepth) fail("recursion limit exceeded");
            ++at_;
            const char close = c == '{' ? '}' : ']';
            for (bool first = true; next_element(close, first); first = false) {
                skip_white_space();
                if (close == '}') {
                    if (peek() != '"') fail("expected a key");
                    string();
                    expect(':');
                    skip_white_space();
                }
                skip_value(depth + 1);
            }
        } else if (c == '"') {
            string();
        } else if (c == 't' || c == 'f') {
            boolean();
        } else if (text_.substr(at_, 4) == "null") {
            at_ += 4;
        } else {
            number();
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

Expected<BrowserProbe, std::string> read_browser_probe(std::string_view text) {
    if (!is_valid_utf8(text)) return unexpected(std::string("invalid UTF-8"));
    try {
        return Reader(text).record();
    } catch (const Failure& failure) {
        return unexpected(failure.text);
    }
}

std::string serialize_browser_probe(const BrowserProbe& probe) {
    std::string out = "{\"rx\":" + record_number(probe.rx) + ",\"ry\":" + record_number(probe.ry) +
                      ",\"y\":" + record_number(probe.y) + ",\"debug\":";
    append_json_string(out, probe.debug);
    out += ",\"playing\":";
    out += probe.playing ? "true" : "false";
    return out + "}";
}

}  // namespace tarvelo::browser
