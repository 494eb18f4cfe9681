/*
 * Reads one JSON record straight from the cursor into the caller's list of fields, handing each
 * value to that field's own callback. The first byte picks the object or the array form, and the
 * walk runs one nesting level deeper. The `seen` marks live in the caller's list and are not reset
 * here, so each object read needs a fresh list. Every fault leaves as an exception, with the
 * fields read before it already delivered.
 */
#include "base/json_record.hpp"

#include <string>

namespace tarvelo {

namespace {

void read_array_form(JsonCursor& cursor, std::vector<JsonField>& fields, std::string_view name) {
    cursor.advance();
    for (std::size_t index = 0; index < fields.size(); ++index) {
        cursor.skip_white_space();
        if (cursor.peek() == ']') {
            // Stepping over the bracket makes the fault's offset count it. With two fields, `[1]`
            // stops at index 1 and reports length 1.
            cursor.advance();
            cursor.fail("invalid length " + std::to_string(index) + ", expected " + std::string(name) + " with " +
                        std::to_string(fields.size()) + " elements");
        }
        if (cursor.peek() == JsonCursor::kEnd) cursor.fail("EOF while parsing a list");
        if (index > 0) {
            if (cursor.peek() != ',') cursor.fail_at_next("expected `,` or `]`");
            cursor.advance();
            cursor.skip_white_space();
            // Caught before the element's reader runs, so `[1,]` is called a trailing comma and
            // not a bad value.
            if (cursor.peek() == ']') cursor.fail_at_next("trailing comma");
        }
        fields[index].read(cursor);
    }
    cursor.skip_white_space();
    switch (cursor.peek()) {
        case ']': return cursor.advance();
        case JsonCursor::kEnd: cursor.fail("EOF while parsing a list");
        // All fields are filled, so a further element is a fault: with two fields, `[1,2,3]` fails
        // at the `3`.
        case ',':
            cursor.advance();
            cursor.skip_white_space();
            if (cursor.peek() == ']') cursor.fail_at_next("trailing comma");
            [[fallthrough]];
        default: cursor.fail_at_next("trailing characters");
    }
}

void read_object_form(JsonCursor& cursor, std::vector<JsonField>& fields) {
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
        // Reached with `}` only after a comma, since a plain closing brace has already left the
        // loop.
        if (c == '}') cursor.fail_at_next("trailing comma");
        if (c == JsonCursor::kEnd) cursor.fail("EOF while parsing a value");
        if (c != '"') cursor.fail_at_next("key must be a string");
        const std::string key = cursor.read_string();
        JsonField* field = nullptr;
        for (auto& candidate : fields) {
            if (candidate.key == key) field = &candidate;
        }
        // Tested before the value is read, so a repeated key never overwrites the first value.
        // Unknown keys may repeat, as they match no field.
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
        // The first absent field in list order is the one reported.
        if (field.required && !field.seen) cursor.fail("missing field `" + std::string(field.key) + "`");
    }
}

}  // namespace

void fail_invalid_type(JsonCursor& cursor, std::string_view expected) {
    const std::string found = cursor.describe_value();
    cursor.fail("invalid type: " + found + ", expected " + std::string(expected));
}

void read_json_record(JsonCursor& cursor, std::vector<JsonField>& fields, std::string_view name) {
    cursor.skip_white_space();
    const bool array_form = cursor.peek() == '[';
    if (!array_form && cursor.peek() != '{') fail_invalid_type(cursor, name);
    // Entered before any callback runs, so a record read inside a field counts as one level
    // deeper.
    cursor.enter_container();
    if (array_form) {
        read_array_form(cursor, fields, name);
    } else {
        read_object_form(cursor, fields);
    }
    cursor.leave_container();
}

}  // namespace tarvelo
