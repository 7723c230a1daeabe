// The small helpers every text view of kelo uses: reading reply fields
// loosely, value to text, labelled lines, the one-line cut, short ids, entry
// counts, local dates and times, compact durations, the table printer, and
// the removal of window titles and addresses. Views append to a string and
// never fail. Pure apart from the time zone; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/json_reader.h"

namespace render {

// Removes "title", "titles" and "url" from every object at every depth.
void redact(json::Value& value);

// The member `key` of an object; null when the value is no object or lacks it.
const json::Value& field(const json::Value& value, std::string_view key);

// The name for an id from a reply's names, else the id itself ("" when the
// id is not a string).
std::string name_for(const json::Value& id, const json::Value& names);

// A non-negative integer held as unsigned, else 0.
std::uint64_t unsigned_or_zero(const json::Value& value);
bool is_unsigned(const json::Value& value);
bool is_true(const json::Value& value);

// Compact JSON with the keys of every object in byte order.
std::string json_text(const json::Value& value);
// Null as the empty text, a text unchanged, anything else as json_text.
std::string text(const json::Value& value);

// "  {label}:" padded to 15 columns, then text(value), then a line feed;
// nothing for null or an empty text.
void field_line(std::string& out, std::string_view label, const json::Value& value);

// Tabs and line feeds become spaces; more than n characters are cut to n - 1
// and "…".
std::string clip(std::string_view text, std::size_t n);

// The last eight characters of a text id, or of an object's text `id`.
std::string short_id(const json::Value& value);

// "1 entry" or "{n} entries" for an array; anything else counts as one.
std::string entry_count(const json::Value& value);

// Local "Tue Sep 1" and "09:05"; an instant the calendar cannot show is the epoch.
std::string fmt_day(std::int64_t ms);
std::string fmt_clock(std::int64_t ms);
// A local instant by a pattern of %a, %b, %Y and %-d (report column headers).
std::string fmt_local(std::int64_t ms, std::string_view pattern);

// "1h 05m", "45m" or "59s".
std::string fmt_duration(std::uint64_t ms);

// Columns as wide as their widest cell, two spaces apart, the last cell
// unpadded, trailing white space cut.
void table(std::string& out, const std::vector<std::string>& headers,
           const std::vector<std::vector<std::string>>& rows);

// A number with two decimals then "/h" (rates), rounding half to even.
std::string rate_text(double value);

// Text for a terminal: control characters that a stored text may hold (a
// window title can carry an escape sequence) become visible escapes: C0 other
// than tab and line feed, and DEL, as "\x1b"; C1 (U+0080 to U+009F) as
// "\u009b". Everything else, invalid UTF-8 included, is left as it is.
std::string escape_controls(std::string_view text);

}  // namespace render

namespace kelo {

// "work-minutes" and "work_minutes" become "workMinutes": each "-" or "_" is
// dropped and upper-cases the character after it.
std::string camel_segment(std::string_view segment);

}  // namespace kelo
