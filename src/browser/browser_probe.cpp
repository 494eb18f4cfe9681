/*
 * Converts the scroll and sound record between JSON text and a struct. Reading runs one cursor
 * over the text: the field readers look at the first character to name the type they expected, and
 * faults thrown inside become an error value at the single entry point. Writing emits the object
 * form with the members in the order the field table has them.
 */
#include "browser/browser_probe.hpp"

#include <locale.h>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/json_cursor.hpp"
#include "base/json_record.hpp"
#include "base/json_text.hpp"
#include "browser/number_text.hpp"

namespace tarvelo::browser {

namespace {

// The record's own level counted: the page's answer is small, and anything deeper is not it.
constexpr std::size_t kMaxDepth = 128;
constexpr std::string_view kRecordName = "struct BrowserProbe";

// Numbers are read in the C locale whatever the desktop's locale says about decimal points.
double read_double(const std::string& text) {
    // Created on first use and reused by later calls, hence never freed.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

double read_number(JsonCursor& cursor) {
    cursor.skip_white_space();
    const int c = cursor.peek();
    // A JSON number starts with "-" or a digit, so null or a quoted number is refused as a wrong
    // type.
    if (c != '-' && (c < '0' || c > '9')) fail_invalid_type(cursor, "f64");
    const double value = read_double(std::string(cursor.read_number().text));
    // strtod_l turns a number such as 1e999 into infinity, which JSON could not express on the way
    // back.
    if (!std::isfinite(value)) cursor.fail("number out of range");
    return value;
}

bool read_boolean(JsonCursor& cursor) {
    cursor.skip_white_space();
    switch (cursor.peek()) {
        case 't': cursor.read_literal("true"); return true;
        case 'f': cursor.read_literal("false"); return false;
        default: fail_invalid_type(cursor, "a boolean");
    }
}

std::string read_text(JsonCursor& cursor) {
    cursor.skip_white_space();
    if (cursor.peek() != '"') fail_invalid_type(cursor, "a string");
    return cursor.read_string();
}

BrowserProbe read_record(JsonCursor& cursor) {
    BrowserProbe probe;
    // Row order gives each value its meaning in the positional array form, so rows must not be
    // rearranged.
    std::vector<JsonField> fields = {
        {"rx", [&](JsonCursor& in) { probe.rx = read_number(in); }, true},
        {"ry", [&](JsonCursor& in) { probe.ry = read_number(in); }, true},
        {"y", [&](JsonCursor& in) { probe.y = read_number(in); }},
        {"debug", [&](JsonCursor& in) { probe.debug = read_text(in); }},
        {"playing", [&](JsonCursor& in) { probe.playing = read_boolean(in); }, true},
    };
    read_json_record(cursor, fields, kRecordName);
    cursor.skip_white_space();
    // Text after the record, such as a second object, makes the whole answer invalid; white space
    // does not.
    if (cursor.peek() != JsonCursor::kEnd) cursor.fail_at_next("trailing characters");
    return probe;
}

}  // namespace

Expected<BrowserProbe, std::string> read_browser_probe(std::string_view text) {
    JsonCursor cursor(text, kMaxDepth);
    try {
        return read_record(cursor);
    } catch (const JsonFault& fault) {
        return unexpected(fault.text + json_position(text, fault.offset));
    }
}

std::string serialize_browser_probe(const BrowserProbe& probe) {
    std::string out = "{\"rx\":" + record_number(probe.rx) + ",\"ry\":" + record_number(probe.ry) +
                      ",\"y\":" + record_number(probe.y) + ",\"debug\":";
    // `debug` is free text from the page and needs quoting; the other members are numbers or
    // literals.
    append_json_string(out, probe.debug);
    out += ",\"playing\":";
    out += probe.playing ? "true" : "false";
    return out + "}";
}

}  // namespace tarvelo::browser
