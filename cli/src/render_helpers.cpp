/*
 * Supplies the shared steps between a JSON reply and terminal text. Lookups yield a null value
 * instead of failing, and the conversions to text, number or flag turn null and wrong types into
 * an empty or zero result, so views can chain them without checks. Widths and cuts count Unicode
 * scalars rather than bytes, which keeps columns aligned for accented text. Redaction edits a JSON
 * value in place, and control escaping is a separate pass over text that the table printer does
 * not apply.
 */
#include "render_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "util/local_time.h"
#include "util/unicode.h"

namespace render {

namespace {

// Lookups return a reference to this when they find nothing. It lives as long as the program, so a
// caller may keep that reference.
const json::Value kNull;

constexpr std::array<std::string_view, 7> kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An instant that cannot be converted falls back to the epoch, and to a default value if even that
// fails, so the formatters always have a date to work on.
util::LocalDateTime local_or_epoch(std::int64_t ms) {
  if (auto t = util::local_date_time(ms)) return *t;
  return util::local_date_time(0).value_or(util::LocalDateTime{});
}

// The last cell is not padded and trailing blanks are cut, so empty cells at the end of a row
// leave no spaces. Padding uses scalar counts because a byte count would make "é" two columns
// wide.
void table_row(std::string& out, const std::vector<std::size_t>& widths,
               const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += "  ";
    line += cells[i];
    if (i + 1 < cells.size()) {
      const std::size_t n = util::count_scalars(cells[i]);
      if (i < widths.size() && n < widths[i]) line.append(widths[i] - n, ' ');
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  out += line;
  out += '\n';
}

}  // namespace

void redact(json::Value& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      const std::string& k = it.key();
      if (k == "title" || k == "titles" || k == "url") {
        // Erasing invalidates the current iterator, so the loop continues from the one erase
        // returns and advances by itself only when the member stays.
        it = value.erase(it);
      } else {
        redact(*it);
        ++it;
      }
    }
  } else if (value.is_array()) {
    for (auto& e : value) redact(e);
  }
}

// The result refers into value, so it must not be used after value is changed or destroyed.
const json::Value& field(const json::Value& value, std::string_view key) {
  if (!value.is_object()) return kNull;
  // The last of repeated keys, as the sorted form keeps it.
  const json::Value* found = &kNull;
  for (auto it = value.begin(); it != value.end(); ++it)
    if (it.key() == key) found = &*it;
  return *found;
}

std::string name_for(const json::Value& id, const json::Value& names) {
  if (!id.is_string()) return {};
  const auto& name = field(names, id.get<std::string>());
  return name.is_string() ? name.get<std::string>() : id.get<std::string>();
}

bool is_unsigned(const json::Value& value) { return value.is_number_unsigned(); }

// Negative and fractional numbers count as 0 too, since only the unsigned JSON number type is
// accepted.
std::uint64_t unsigned_or_zero(const json::Value& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

bool is_true(const json::Value& value) { return value.is_boolean() && value.get<bool>(); }

std::string json_text(const json::Value& value) { return json::dump_sorted(value); }

std::string text(const json::Value& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return value.get<std::string>();
  return json_text(value);
}

void field_line(std::string& out, std::string_view label, const json::Value& value) {
  if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) return;
  // Two spaces and a 13-wide field make the 15 columns. The field only pads: a label of 13 or more
  // characters pushes the value right with no space between.
  out += fmt::format("  {:<13}{}\n", std::string(label) + ":", text(value));
}

// Each replaced character is one byte for one byte, so the count is not altered by it. Carriage
// returns are kept.
std::string clip(std::string_view input, std::size_t n) {
  std::string s(input);
  std::replace(s.begin(), s.end(), '\t', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  if (util::count_scalars(s) <= n) return s;
  // This must precede the cut, where n - 1 would wrap around for 0.
  if (n == 0) return {};
  std::string cut(util::truncate_scalars(s, n - 1));
  return cut + "\u2026";
}

std::string short_id(const json::Value& value) {
  std::string id;
  if (value.is_string()) {
    id = value.get<std::string>();
  } else if (const auto& f = field(value, "id"); f.is_string()) {
    id = f.get<std::string>();
  }
  const std::size_t n = util::count_scalars(id);
  if (n <= 8) return id;
  // Skip the first n - 8 characters.
  const std::size_t skip = util::truncate_scalars(id, n - 8).size();
  return id.substr(skip);
}

std::string entry_count(const json::Value& value) {
  const std::size_t n = value.is_array() ? value.size() : 1;
  return n == 1 ? std::string("1 entry") : fmt::format("{} entries", n);
}

// Also understands %H and %M, which the clock uses. An unknown letter is copied with its percent
// sign, and a lone percent sign at the end is kept.
std::string fmt_local(std::int64_t ms, std::string_view pattern) {
  const util::LocalDateTime t = local_or_epoch(ms);
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    const char c = pattern[++i];
    switch (c) {
      case 'a':
        // The table begins with Monday, so weekday must be 0 for Monday to 6 for Sunday; months
        // count from 1, hence the subtraction below.
        out += kWeekdays[static_cast<std::size_t>(t.weekday)];
        break;
      case 'b':
        out += kMonths[static_cast<std::size_t>(t.date.month - 1)];
        break;
      case 'Y':
        out += fmt::format("{}", t.date.year);
        break;
      case 'H':
        out += fmt::format("{:02}", t.hour);
        break;
      case 'M':
        out += fmt::format("{:02}", t.minute);
        break;
      case '-':
        if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
          ++i;
          out += fmt::format("{}", t.date.day);
        }
        break;
      default:
        out += '%';
        out += c;
    }
  }
  return out;
}

std::string fmt_day(std::int64_t ms) { return fmt_local(ms, "%a %b %-d"); }
std::string fmt_clock(std::int64_t ms) { return fmt_local(ms, "%H:%M"); }

// Units are cut, not rounded: 59,999 ms is "59s" and 3,599,999 ms is "59m". Hours do not roll over
// into days, and from one hour up the seconds are dropped.
std::string fmt_duration(std::uint64_t ms) {
  if (ms >= 3'600'000) return fmt::format("{}h {:02}m", ms / 3'600'000, (ms / 60'000) % 60);
  if (ms >= 60'000) return fmt::format("{}m", ms / 60'000);
  return fmt::format("{}s", ms / 1'000);
}

void table(std::string& out, const std::vector<std::string>& headers,
           const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(headers.size(), 0);
  // Widths must be known before the first line is written, so headers and rows are measured in one
  // pass and printed in a second. Cells beyond the header count are printed unpadded.
  auto measure = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], util::count_scalars(cells[i]));
  };
  measure(headers);
  for (const auto& r : rows) measure(r);
  table_row(out, widths, headers);
  for (const auto& r : rows) table_row(out, widths, r);
}

std::string rate_text(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f/h", value);
  return buf;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace render

namespace kelo {

std::string camel_segment(std::string_view segment) {
  std::string out;
  bool upper_next = false;
  while (!segment.empty()) {
    const char c = segment.front();
    if (c == '-' || c == '_') {
      upper_next = true;
      segment.remove_prefix(1);
      continue;
    }
    std::string_view one = util::truncate_scalars(segment, 1);
    // When no whole character can be taken, one byte is used instead, so the segment shrinks on
    // each pass and the loop ends.
    if (one.empty()) one = segment.substr(0, 1);
    // Upper-casing works on a string because one character may become several: "x-ß" gives "xSS".
    out += upper_next ? util::to_upper(one) : std::string(one);
    upper_next = false;
    segment.remove_prefix(one.size());
  }
  return out;
}

}  // namespace kelo
