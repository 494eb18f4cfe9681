/*
 * Walks JSON text byte by byte, checking the grammar without building a tree. Each reader takes
 * its piece from the cursor's place and leaves the cursor just behind it; a fault leaves as a
 * thrown JsonFault with text and offset, which json_position() turns into a line and column.
 * Objects and arrays are read in steps: open_object() takes the first key, and
 * continue_container() moves on to each further value or past the closing bracket. skip_value()
 * drives these steps to pass over a whole value.
 */
#include "base/json_cursor.hpp"

#include <algorithm>
#include <cstdint>

#include "base/hex.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo {

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string json_position(std::string_view data, std::size_t offset) {
    const std::string_view before = data.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

void JsonCursor::fail(std::string text) const { throw JsonFault{std::move(text), at_}; }

// For a byte that was peeked at but not taken: the extra 1 gives the same position as fail() after
// advance(). At the end of the data it stays at the last position.
void JsonCursor::fail_at_next(std::string text) const {
    throw JsonFault{std::move(text), std::min(at_ + 1, data_.size())};
}

void JsonCursor::enter_container() {
    if (depth_ >= depth_limit_) fail("recursion limit exceeded");
    ++depth_;
}

void JsonCursor::skip_white_space() {
    while (at_ < data_.size()) {
        const char c = data_[at_];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++at_;
    }
}

// The cursor must stand on the opening quote, which is skipped unchecked. Returns the text with
// its escapes resolved.
std::string JsonCursor::read_string() {
    advance();  // the opening quote
    std::string out;
    auto read_hex4 = [&]() -> std::uint32_t {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (peek() == kEnd) fail("EOF while parsing a string");
            const int digit = hex_digit_value(peek());
            // Steps over the byte before judging it, so that the fault's position includes the bad
            // digit.
            advance();
            if (digit < 0) fail("invalid escape");
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        return value;
    };
    while (true) {
        const int c = peek();
        if (c == kEnd) fail("EOF while parsing a string");
        advance();
        if (c == '"') break;
        if (c < 0x20) fail("control character (\\u0000-\\u001F) found while parsing a string");
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        const int escape = peek();
        if (escape == kEnd) fail("EOF while parsing a string");
        advance();
        switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = read_hex4();
                if (code >= 0xDC00 && code <= 0xDFFF) fail("invalid unicode code point");
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (peek() != '\\') fail("invalid unicode code point");
                    advance();
                    if (peek() != 'u') fail("invalid unicode code point");
                    advance();
                    const std::uint32_t low = read_hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail("invalid unicode code point");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, code);
                break;
            }
            default: fail("invalid escape");
        }
    }
    // Bytes outside escapes were copied unchecked, so the whole string is tested here; such a
    // fault is placed after the closing quote, not at the bad byte.
    if (!is_valid_utf8(out)) fail("invalid unicode code point");
    return out;
}

// Checks the form and keeps the source text without converting it, so no number overflows or loses
// digits here. What follows the number is left to the caller.
JsonNumber JsonCursor::read_number() {
    const std::size_t start = at_;
    const bool negative = peek() == '-';
    if (negative) advance();
    auto require_digit = [&] {
        if (peek() == kEnd) fail("EOF while parsing a value");
        if (!is_digit(peek())) fail_at_next("invalid number");
    };
    require_digit();
    // A leading zero must stand alone: "0" and "0.5" pass, "01" does not.
    if (peek() == '0') {
        advance();
        if (is_digit(peek())) fail_at_next("invalid number");
    } else {
        while (is_digit(peek())) advance();
    }
    // Tells how the number is written, not its value: "1.0" and "1e2" are not integers.
    bool integer = true;
    if (peek() == '.') {
        integer = false;
        advance();
        require_digit();
        while (is_digit(peek())) advance();
    }
    if (peek() == 'e' || peek() == 'E') {
        integer = false;
        advance();
        if (peek() == '+' || peek() == '-') advance();
        require_digit();
        while (is_digit(peek())) advance();
    }
    return {data_.substr(start, at_ - start), integer, negative};
}

void JsonCursor::read_literal(std::string_view word) {
    for (char expected : word) {
        if (peek() == kEnd) fail("EOF while parsing a value");
        if (peek() != static_cast<unsigned char>(expected)) fail_at_next("expected ident");
        advance();
    }
}

void JsonCursor::read_colon() {
    skip_white_space();
    if (peek() == ':') return advance();
    if (peek() == kEnd) fail("EOF while parsing an object");
    fail_at_next("expected `:`");
}

// Call it with the opening brace already taken. False means the object was empty and its closing
// brace is taken too; true means the first key and colon are passed and a value must come next.
bool JsonCursor::open_object() {
    skip_white_space();
    switch (peek()) {
        case '}': advance(); return false;
        case '"':
            read_string();
            read_colon();
            return true;
        case kEnd: fail("EOF while parsing an object");
        default: fail_at_next("key must be a string");
    }
}

// Call it after a complete value. False means the closing bracket was taken; true means another
// value must follow, and in an object its key and colon have already been passed.
bool JsonCursor::continue_container(char container) {
    const char close = container == '{' ? '}' : ']';
    skip_white_space();
    const int c = peek();
    if (c == close) {
        advance();
        return false;
    }
    if (c == kEnd) fail(container == '{' ? "EOF while parsing an object" : "EOF while parsing a list");
    if (c != ',') fail_at_next(container == '{' ? "expected `,` or `}`" : "expected `,` or `]`");
    advance();
    skip_white_space();
    const int next = peek();
    // Tested before the key check, so that {"a":1,} is reported as a trailing comma and not as a
    // bad key.
    if (next == close) fail_at_next("trailing comma");
    if (next == kEnd) fail("EOF while parsing a value");
    if (container == '{') {
        if (next != '"') fail_at_next("key must be a string");
        read_string();
        read_colon();
    }
    return true;
}

// Keeps the open brackets in a string instead of recursing, so deep nesting does not use up the
// call stack. In [1,{"a":[]}] the stack grows to "[{"; the empty inner array completes at once,
// and then both closing brackets are taken in turn.
void JsonCursor::skip_value() {
    std::string open;
    while (true) {
        skip_white_space();
        const int c = peek();
        bool completed = true;
        // Counts the containers the caller has entered plus those open here, so skipped values
        // keep to the same limit as enter_container(). Even an empty container is tested.
        if ((c == '{' || c == '[') && depth_ + open.size() >= depth_limit_) fail("recursion limit exceeded");
        if (c == '{') {
            advance();
            if (open_object()) {
                open += '{';
                completed = false;
            }
        } else if (c == '[') {
            advance();
            skip_white_space();
            if (peek() == ']') {
                advance();
            } else {
                open += '[';
                completed = false;
            }
        } else {
            // Called for its checks and its movement; the text is dropped. Brackets were handled
            // above, so only scalars and faults get here.
            describe_value();
        }
        // The container has contents, so the next pass reads its first value.
        if (!completed) continue;
        while (!open.empty() && !continue_container(open.back())) open.pop_back();
        // The outermost value is complete, and the cursor stands just behind it.
        if (open.empty()) return;
    }
}

// Names the value for an error message. A scalar is read to its end, but for a container the
// cursor stays on the opening bracket.
std::string JsonCursor::describe_value() {
    skip_white_space();
    const int c = peek();
    switch (c) {
        case kEnd: fail("EOF while parsing a value");
        case '"': return "string \"" + read_string() + "\"";
        case '{': return "map";
        case '[': return "sequence";
        case 't': read_literal("true"); return "boolean `true`";
        case 'f': read_literal("false"); return "boolean `false`";
        case 'n': read_literal("null"); return "null";
        default: break;
    }
    if (c == '-' || is_digit(c)) {
        const JsonNumber number = read_number();
        // An integer has no negative zero, so "-0" is described as floating point although it is
        // written without a fraction.
        const bool minus_zero = number.text == "-0";
        return std::string(number.integer && !minus_zero ? "integer `" : "floating point `") +
               std::string(number.text) + "`";
    }
    fail_at_next("expected value");
}

}  // namespace tarvelo
