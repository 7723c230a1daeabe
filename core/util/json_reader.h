// The one strict JSON reader and the JSON writers of the program. `parse`
// turns text into a `json::Value`; the typed decoding layer (json_decode.h)
// turns values into records with the texts that callers show. Pure functions,
// safe on any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace json {

// A parsed JSON value. Objects keep their members in document order, and a key
// given twice in the text is kept twice (in that order), so that record
// decoders can refuse a repeated field while still allowing an ignored key to
// repeat. Integers (signed and unsigned, full 64-bit ranges) and floats stay
// apart: `30` is an integer, `30.0`, `3e1` and `-0` are floats, and an integer
// beyond the 64-bit ranges is a float.
using Value = nlohmann::ordered_json;

// A JSON value whose object keys are kept sorted by bytes (a sorted map).
using SortedValue = nlohmann::json;

// A present optional as its value, an absent one as null; in either form.
template <class J = Value, class T>
J or_null(const std::optional<T>& v) {
  return v ? J(*v) : J(nullptr);
}

// A failure to read JSON text: the reader's description and where it stopped
// (line from 1, column from 1, or 0 at the start of a line at the end of the
// input).
struct ParseError {
  std::string message;  // e.g. "trailing characters", "EOF while parsing a value"
  std::size_t line = 0;
  std::size_t column = 0;

  // "{message} at line {line} column {column}".
  std::string to_string() const;
};

// Reads exactly one JSON value from `text`, with only JSON white space (space,
// tab, line feed, carriage return) around it. Refuses a byte-order mark,
// anything after the value, invalid UTF-8, lone surrogate escapes, control
// characters in strings, numbers that overflow a double and nesting deeper
// than 128 arrays and objects. A NUL byte is an ordinary byte: after the value
// it is a trailing character.
util::Result<Value, ParseError> parse(std::string_view text);

namespace detail {
// The same reader driven by nlohmann's parser events alone, which `parse`
// falls back to for every text it does not accept at once; for comparing the
// two in tests.
util::Result<Value, ParseError> parse_by_events(std::string_view text);
}  // namespace detail

// Same, with the error already formatted by ParseError::to_string.
util::Result<Value, std::string> parse_text(std::string_view text);

// The member `key` of an object, or null when `v` is not an object or has no
// such member. Of a key given twice, the last one counts (as in a map built
// from the text).
const Value* member(const Value& v, std::string_view key);

// Writers. Strings with invalid UTF-8 are written with U+FFFD in place of the
// bad bytes; writing never throws. Non-ASCII text is written as UTF-8; floats
// that are not finite are written as null.

// Compact text, object members in the value's order.
std::string dump(const Value& v);
// Two-space indented text (members on their own lines, ": " after keys, "[]"
// and "{}" for empty containers, no final line break).
std::string dump_pretty(const Value& v);
// Compact text with the keys of every object sorted by bytes.
std::string dump_sorted(const Value& v);
std::string dump(const SortedValue& v);
std::string dump_pretty(const SortedValue& v);
// The compact text appended to `out`, which is grown once from a guess at
// the size (texts of megabytes in 2 MB pages where offered).
void dump_to(std::string& out, const Value& v);
void dump_to(std::string& out, const SortedValue& v);

// The same value with the keys of every object sorted by bytes. A key kept
// twice takes its last value.
SortedValue sorted(const Value& v);
// Back to a value in the key order of `v` (already sorted).
Value ordered(const SortedValue& v);

}  // namespace json
