#include "install/header_record.hpp"

#include <charconv>
#include <functional>
#include <vector>

#include "install/json_cursor.hpp"

namespace tarvelo::install {

namespace {

struct Field {
    std::string_view key;
    std::function<void(JsonCursor&)> read;
    bool required = false;
    bool seen = false;
};

[[noreturn]] void invalid_type(JsonCursor& cursor, std::string_view expected) {
    const std::string found = cursor.describe_value();
    cursor.fail("invalid type: " + found + ", expected " + std::string(expected));
}

bool at_null(JsonCursor& cursor) {
    cursor.skip_white_space();
    if (cursor.peek() != 'n') return false;
    cursor.read_literal("null");
    return true;
}

std::string read_text(JsonCursor& cursor) {
    cursor.skip_white_space();
    if (cursor.peek() != '"') invalid_type(cursor, "a string");
    return cursor.read_string();
}

std::optional<std::string> read_optional_text(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    return read_text(cursor);
}

std::optional<std::uint64_t> read_optional_u64(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    const int c = cursor.peek();
    if (c != '-' && (c < '0' || c > '9')) invalid_type(cursor, "u64");
    const JsonNumber number = cursor.read_number();
    std::uint64_t value = 0;
    const char* end = number.text.data() + number.text.size();
    if (number.integer && !number.negative) {
        auto [ptr, error] = std::from_chars(number.text.data(), end, value);
        if (error == std::errc() && ptr == end) return value;
    }
    std::int64_t negative = 0;
    if (number.integer && number.negative && number.text != "-0") {
        auto [ptr, error] = std::from_chars(number.text.data(), end, negative);
        if (error == std::errc() && ptr == end) {
            cursor.fail("invalid value: integer `" + std::string(number.text) + "`, expected u64");
        }
    }
    cursor.fail("invalid type: floating point `" + std::string(number.text) + "`, expected u64");
}

// Reads a record in its object form (keys matched exactly, others skipped) or its positional
// array form (exactly one element per field, in declared order).
void read_record(JsonCursor& cursor, std::vector<Field>& fields, std::string_view name) {
    cursor.skip_white_space();
    if (cursor.peek() == '[') {
        cursor.advance();
        for (std::size_t index = 0; index < fields.size(); ++index) {
            cursor.skip_white_space();
            if (cursor.peek() == ']') {
                cursor.advance();
                cursor.fail("invalid length " + std::to_string(index) + ", expected " + std::string(name) + " with " +
                            std::to_string(fields.size()) + " elements");
            }
            if (cursor.peek() == JsonCursor::kEnd) cursor.fail("EOF while parsing a list");
            if (index > 0) {
                if (cursor.peek() != ',') cursor.fail_at_next("expected `,` or `]`");
                cursor.advance();
                cursor.skip_white_space();
                if (cursor.peek() == ']') cursor.fail_at_next("trailing comma");
            }
            fields[index].read(cursor);
        }
        cursor.skip_white_space();
        switch (cursor.peek()) {
            case ']': return cursor.advance();
            case JsonCursor::kEnd: cursor.fail("EOF while parsing a list");
            case ',':
                cursor.advance();
                cursor.skip_white_space();
                if (cursor.peek() == ']') cursor.fail_at_next("trailing comma");
                [[fallthrough]];
            default: cursor.fail_at_next("trailing characters");
        }
    }
    if (cursor.peek() != '{') invalid_type(cursor, name);
    cursor.advance();
    for (bool first = true;; first = false) {
        cursor.skip_white_space();
        int c = cursor.peek();
        if (c == JsonCursor::kEnd) cursor.fail("EOF while parsing an object");
        if (c == '}') break;
        if (!first) {
            if (c != ',') cursor.fail_at_next("expected `,` or `}`");
            cursor.advance();
            cursor.skip_white_space();
            c = cursor.peek();
        }
        if (c == '}') cursor.fail_at_next("trailing comma");
        if (c == JsonCursor::kEnd) cursor.fail("EOF while parsing a value");
        if (c != '"') cursor.fail_at_next("key must be a string");
        const std::string key = cursor.read_string();
        Field* field = nullptr;
        for (auto& candidate : fields) {
            if (candidate.key == key) field = &candidate;
        }
        if (field && field->seen) {
            cursor.skip_white_space();
            cursor.fail("duplicate field `" + key + "`");
        }
        cursor.read_colon();
        if (!field) {
            cursor.skip_value();
            continue;
        }
        field->seen = true;
        field->read(cursor);
    }
    cursor.advance();
    for (const auto& field : fields) {
        if (field.required && !field.seen) cursor.fail("missing field `" + std::string(field.key) + "`");
    }
}

std::optional<TvpkSignature> read_optional_signature(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    const int c = cursor.peek();
    if (c != '{' && c != '[') invalid_type(cursor, "struct TvpkSignature");
    TvpkSignature signature;
    std::vector<Field> fields = {
        {"algorithm", [&](JsonCursor& in) { signature.algorithm = read_optional_text(in); }},
        {"value", [&](JsonCursor& in) { signature.value = read_optional_text(in); }},
    };
    read_record(cursor, fields, "struct TvpkSignature");
    return signature;
}

}  // namespace

Expected<TvpkManifest, std::string> read_tvpk_manifest(std::string_view bytes) {
    JsonCursor cursor(bytes);
    TvpkManifest manifest;
    std::vector<Field> fields = {
        {"sha256", [&](JsonCursor& in) { manifest.sha256 = read_text(in); }, true},
        {"gameId", [&](JsonCursor& in) { manifest.game_id = read_optional_text(in); }},
        {"version", [&](JsonCursor& in) { manifest.version = read_optional_text(in); }},
        {"packageSize", [&](JsonCursor& in) { manifest.package_size = read_optional_u64(in); }},
        {"signature", [&](JsonCursor& in) { manifest.signature = read_optional_signature(in); }},
    };
    try {
        cursor.skip_white_space();
        const int c = cursor.peek();
        if (c == JsonCursor::kEnd) cursor.fail("EOF while parsing a value");
        if (c != '{' && c != '[') invalid_type(cursor, "struct TvpkManifest");
        read_record(cursor, fields, "struct TvpkManifest");
        cursor.skip_white_space();
        if (cursor.peek() != JsonCursor::kEnd) cursor.fail_at_next("trailing characters");
    } catch (const JsonFault& fault) {
        return unexpected(fault.text + json_position(bytes, fault.offset));
    }
    return manifest;
}

}  // namespace tarvelo::install
