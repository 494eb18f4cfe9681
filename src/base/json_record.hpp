#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "base/json_cursor.hpp"

namespace tarvelo {

// One member of a record: its key, how its value is read, and whether the record needs it.
struct JsonField {
    std::string_view key;
    std::function<void(JsonCursor&)> read;
    bool required = false;
    bool seen = false;
};

// Describes the value at the cursor and fails with "invalid type: <found>, expected <expected>".
[[noreturn]] void fail_invalid_type(JsonCursor& cursor, std::string_view expected);

// Reads a record at the cursor in its object form (keys matched exactly, each once, others
// skipped; the required ones present) or its positional array form (exactly one element per
// field, in declared order). The record counts as one level of the cursor's nesting.
void read_json_record(JsonCursor& cursor, std::vector<JsonField>& fields, std::string_view name);

}  // namespace tarvelo
