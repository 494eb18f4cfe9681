/*
 * Reads a package's JSON header into a struct. Each field is paired with a small reader that
 * stores into the result, and the record reader runs these as it meets the fields. A fault at any
 * depth is thrown, caught in one place and turned into an error text with its position, so a
 * partly filled result never reaches the caller.
 */
#include "install/header_record.hpp"

#include <charconv>
#include <vector>

#include "base/json_cursor.hpp"
#include "base/json_record.hpp"

namespace tarvelo::install {

namespace {

// Consumes a null and answers true. On false the cursor stands at the first character of the value
// with white space already skipped, which lets callers peek at once.
bool at_null(JsonCursor& cursor) {
    cursor.skip_white_space();
    if (cursor.peek() != 'n') return false;
    cursor.read_literal("null");
    return true;
}

std::string read_text(JsonCursor& cursor) {
    cursor.skip_white_space();
    if (cursor.peek() != '"') fail_invalid_type(cursor, "a string");
    return cursor.read_string();
}

std::optional<std::string> read_optional_text(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    return read_text(cursor);
}

std::optional<std::uint64_t> read_optional_u64(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    const int c = cursor.peek();
    // Looks at the first character before reading, so that a string or an object is reported as a
    // wrong type and not as a malformed number.
    if (c != '-' && (c < '0' || c > '9')) fail_invalid_type(cursor, "u64");
    const JsonNumber number = cursor.read_number();
    std::uint64_t value = 0;
    const char* end = number.text.data() + number.text.size();
    // The whole text has to convert. 18446744073709551615 is the largest value returned; one more
    // overflows and ends at the last failure below, worded as a floating point number.
    if (number.integer && !number.negative) {
        auto [ptr, error] = std::from_chars(number.text.data(), end, value);
        if (error == std::errc() && ptr == end) return value;
    }
    std::int64_t negative = 0;
    // Picks the wording only, since no negative number is accepted: -5 is reported as an integer
    // of invalid value, while "-0", 1.5 and integers below the 64-bit signed range get the
    // floating point text.
    if (number.integer && number.negative && number.text != "-0") {
        auto [ptr, error] = std::from_chars(number.text.data(), end, negative);
        if (error == std::errc() && ptr == end) {
            cursor.fail("invalid value: integer `" + std::string(number.text) + "`, expected u64");
        }
    }
    cursor.fail("invalid type: floating point `" + std::string(number.text) + "`, expected u64");
}

// A null gives no signature at all, which differs from a signature whose own fields are absent.
std::optional<TvpkSignature> read_optional_signature(JsonCursor& cursor) {
    if (at_null(cursor)) return std::nullopt;
    const int c = cursor.peek();
    if (c != '{' && c != '[') fail_invalid_type(cursor, "struct TvpkSignature");
    TvpkSignature signature;
    std::vector<JsonField> fields = {
        {"algorithm", [&](JsonCursor& in) { signature.algorithm = read_optional_text(in); }},
        {"value", [&](JsonCursor& in) { signature.value = read_optional_text(in); }},
    };
    read_json_record(cursor, fields, "struct TvpkSignature");
    return signature;
}

}  // namespace

Expected<TvpkManifest, std::string> read_tvpk_manifest(std::string_view bytes) {
    JsonCursor cursor(bytes);
    TvpkManifest manifest;
    // The readers hold references to `manifest`, so it must be declared before them and stay in
    // place while the record is read.
    std::vector<JsonField> fields = {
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
        if (c != '{' && c != '[') fail_invalid_type(cursor, "struct TvpkManifest");
        read_json_record(cursor, fields, "struct TvpkManifest");
        cursor.skip_white_space();
        // Only white space may follow the record; a second value after it is a fault.
        if (cursor.peek() != JsonCursor::kEnd) cursor.fail_at_next("trailing characters");
    } catch (const JsonFault& fault) {
        return unexpected(fault.text + json_position(bytes, fault.offset));
    }
    return manifest;
}

}  // namespace tarvelo::install
