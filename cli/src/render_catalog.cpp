/*
 * Builds the text for single entries, clients, projects and categories by appending to a caller's
 * string. Each view pulls members out of a JSON reply with field, turns them into cells or
 * labelled lines, and hands rows to table, so a missing or mistyped member becomes a blank, a zero
 * or a skipped line rather than an error. Ids are replaced by names through the reply's own names
 * object. Two functions stand apart from the views: one flattens nested settings into dotted pairs
 * by recursion, the other hashes a name to a palette colour.
 */
#include "render_catalog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "render_helpers.h"
#include "util/unicode.h"

namespace render {

namespace {

// An empty result from name_for means the id is not a string or its name is empty, and that shows
// as "none". A string id without a name still shows as the id itself, so "none" does not hide an
// unresolved reference.
std::string name_or_none(const json::Value& id, const json::Value& names) {
  std::string n = name_for(id, names);
  return n.empty() ? std::string("none") : n;
}

std::string yes_no(const json::Value& v) { return is_true(v) ? "yes" : "no"; }

// The date helpers take signed milliseconds while replies are read as unsigned. A missing,
// negative or fractional value reads as 0 and so shows as the epoch.
std::int64_t ms_of(const json::Value& v) { return static_cast<std::int64_t>(unsigned_or_zero(v)); }

// The comparison comes before the subtraction because both values are unsigned: an end before its
// start would otherwise wrap to a huge span. Such an entry shows as 0.
std::uint64_t span_ms(const json::Value& start, const json::Value& end) {
  const auto s = unsigned_or_zero(start), e = unsigned_or_zero(end);
  return e > s ? e - s : 0;
}

// The value is already a percentage and is not multiplied by 100. An exact half goes to the even
// digit under the usual rounding mode, so 42.5 gives "42%"; anything but a number gives "0%".
std::string share_text(const json::Value& v) {
  const double share = v.is_number() ? v.get<double>() : 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f%%", share);
  return buf;
}

// A rate that is not a number leaves the cell blank, so an unset rate can be told from a rate of
// zero, which shows as "0.00/h".
std::string rate_cell(const json::Value& v) {
  return v.is_number() ? rate_text(v.get<double>()) : std::string();
}

void section(std::string& out, std::string_view title) {
  out += "\n";
  out += title;
  out += "\n";
}

}  // namespace

// The references taken here point into reply, or at a shared null for absent members, so reply
// must outlive the call. A reply without a detail still prints the heading and the time line, with
// epoch times and zero length.
void entry_detail(std::string& out, const json::Value& reply, bool full) {
  const auto& detail = field(reply, "detail");
  const auto& names = field(reply, "names");
  const auto& entry = field(detail, "entry");
  const auto& start = field(entry, "startedAt");
  const auto& end = field(entry, "endedAt");
  out += fmt::format("Entry {}\n", text(field(entry, "id")));
  out += fmt::format("  {} {}-{}, {}\n", fmt_day(ms_of(start)), fmt_clock(ms_of(start)),
                     fmt_clock(ms_of(end)), fmt_duration(span_ms(start, end)));
  field_line(out, "Status", field(entry, "status"));
  // The helper's string becomes a temporary JSON value for field_line. Because name_or_none does
  // not give an empty text for a null id, this line and the category line are still printed,
  // unlike status or description, which vanish when empty.
  field_line(out, "Project", name_or_none(field(entry, "projectId"), names));
  field_line(out, "Category", name_or_none(field(entry, "categoryId"), names));
  field_line(out, "Billable", yes_no(field(entry, "billable")));
  field_line(out, "Source", field(entry, "source"));
  field_line(out, "Description", field(entry, "description"));

  if (const auto& apps = field(detail, "apps"); apps.is_array() && !apps.empty()) {
    section(out, "Apps");
    std::vector<std::vector<std::string>> rows;
    for (const auto& a : apps)
      rows.push_back({text(field(a, "app")), fmt_duration(unsigned_or_zero(field(a, "durationMs"))),
                      share_text(field(a, "percentage"))});
    table(out, {"APP", "TIME", "SHARE"}, rows);
  }
  // Window titles need both the full flag and a non-empty array. Without full the section is left
  // out even when the reply carries titles.
  if (const auto& titles = field(detail, "titles"); full && titles.is_array() && !titles.empty()) {
    section(out, "Windows");
    std::vector<std::vector<std::string>> rows;
    for (const auto& t : titles)
      rows.push_back({text(field(t, "app")), fmt_duration(unsigned_or_zero(field(t, "durationMs"))),
                      clip(text(field(t, "title")), 80)});
    table(out, {"APP", "TIME", "TITLE"}, rows);
  }
  if (const auto& events = field(detail, "events"); events.is_array() && !events.empty()) {
    section(out, "History");
    std::vector<std::vector<std::string>> rows;
    for (const auto& e : events) {
      const std::int64_t at = ms_of(field(e, "at"));
      rows.push_back({fmt::format("{} {}", fmt_day(at), fmt_clock(at)), text(field(e, "kind")),
                      text(field(e, "actor"))});
    }
    table(out, {"WHEN", "EVENT", "BY"}, rows);
  }
}

void clients_table(std::string& out, const json::Value& reply) {
  if (!reply.is_array() || reply.empty()) {
    out += "No clients.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& c : reply) {
    // The last column has an empty header and holds "archived" for a non-null archivedAt. A
    // missing member reads as null, so it counts as not archived.
    rows.push_back({text(field(c, "name")), text(field(c, "email")), rate_cell(field(c, "defaultRate")),
                    text(field(c, "currency")), field(c, "archivedAt").is_null() ? "" : "archived"});
  }
  table(out, {"CLIENT", "EMAIL", "RATE", "CURRENCY", ""}, rows);
}

void projects_table(std::string& out, const json::Value& projects, const json::Value& names) {
  if (!projects.is_array() || projects.empty()) {
    out += "No projects.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& p : projects) {
    // The client cell uses name_for directly, so a project without a client gets a blank cell here
    // rather than "none".
    rows.push_back({text(field(p, "name")), name_for(field(p, "clientId"), names), text(field(p, "status")),
                    rate_cell(field(p, "hourlyRate")), yes_no(field(p, "billableDefault"))});
  }
  table(out, {"PROJECT", "CLIENT", "STATUS", "RATE", "BILLABLE"}, rows);
}

void project_detail(std::string& out, const json::Value& reply) {
  const auto& project = field(reply, "project");
  const auto& names = field(reply, "names");
  out += text(field(project, "name")) + "\n";
  // Client and rate lines appear only when the member has the expected type; a project without
  // them simply has no such line.
  if (const auto& client = field(project, "clientId"); client.is_string())
    field_line(out, "Client", name_for(client, names));
  field_line(out, "Status", field(project, "status"));
  if (const auto& rate = field(project, "hourlyRate"); rate.is_number())
    field_line(out, "Rate", rate_text(rate.get<double>()));
  field_line(out, "Billable", yes_no(field(project, "billableDefault")));
  // A kind that is null or the text "none" means there is no budget to show. Otherwise the value
  // is printed as JSON, which keeps its own precision: 12.5, "hours" and "monthly" give "12.5
  // hours (monthly)".
  if (const auto& kind = field(project, "budgetKind"); !kind.is_null() && text(kind) != "none") {
    field_line(out, "Budget",
               fmt::format("{} {} ({})", json_text(field(project, "budgetValue")), text(kind),
                           text(field(project, "budgetPeriod"))));
  }
  field_line(out, "Description", field(project, "description"));
  if (const auto& stats = field(reply, "stats"); stats.is_object()) {
    field_line(out, "This month",
               fmt::format("{}, {} billable, {} ready to invoice",
                           fmt_duration(unsigned_or_zero(field(stats, "monthMs"))),
                           fmt_duration(unsigned_or_zero(field(stats, "billableMonthMs"))),
                           fmt_duration(unsigned_or_zero(field(stats, "unbilledMs")))));
    field_line(out, "All time", fmt_duration(unsigned_or_zero(field(stats, "totalMs"))));
  }
  if (const auto& rules = field(reply, "rules"); rules.is_array() && !rules.empty()) {
    section(out, "Rules");
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : rules)
      rows.push_back({text(field(r, "matchKind")), text(field(r, "pattern")), text(field(r, "origin"))});
    table(out, {"MATCH", "PATTERN", "ORIGIN"}, rows);
  }
}

// There is no message for an empty list: anything but a non-empty array prints the header row
// alone.
void categories_table(std::string& out, const json::Value& categories) {
  std::vector<std::vector<std::string>> rows;
  if (categories.is_array()) {
    for (const auto& c : categories) {
      rows.push_back({text(field(c, "name")), yes_no(field(c, "countsAsWork")),
                      yes_no(field(c, "billableDefault")), is_true(field(c, "archived")) ? "archived" : ""});
    }
  }
  table(out, {"CATEGORY", "WORK", "BILLABLE", ""}, rows);
}

// Recurses into objects only, joining keys with dots, so arrays stay whole as one JSON text. Pairs
// are appended, and a caller reusing the vector must clear it first.
void flatten_settings(const std::string& prefix, const json::Value& value,
                      std::vector<std::pair<std::string, std::string>>& pairs) {
  // An empty object below the root is kept as a leaf, so {"a":{"e":{}}} yields the pair "a.e" and
  // "{}". At the root, where the prefix is empty, it yields no pairs at all.
  if (value.is_object() && (prefix.empty() || !value.empty())) {
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    // Repeated keys are dropped after the sort, which puts them side by side as unique requires.
    // The lookup by field then reads the last of the repeated members, so each dotted key is taken
    // once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto& k : keys)
      flatten_settings(prefix.empty() ? k : prefix + "." + k, field(value, k), pairs);
    return;
  }
  pairs.emplace_back(prefix, json_text(value));
}

std::string default_color(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kPalette{"#75a4e5", "#56c2b1", "#52b788", "#df84b5",
                                                             "#e4817d", "#9aa6b4", "#bfa181", "#707bf0",
                                                             "#66b1df", "#9b87df"};
  // The decoder below trusts lead bytes and does not check continuation bytes, so it must run on
  // the repaired text and not on name itself.
  const std::string valid = util::make_valid_utf8(name);
  std::uint32_t h = 2166136261u;
  // The whole unit is mixed in one step, not byte by byte, with the xor before the multiply. The
  // product must wrap at 32 bits; a wider type or another order would change the colours.
  auto mix = [&](std::uint32_t unit) {
    h ^= unit;
    h *= 16777619u;
  };
  const auto* s = reinterpret_cast<const unsigned char*>(valid.data());
  for (std::size_t i = 0; i < valid.size();) {
    std::uint32_t cp = s[i];
    std::size_t len = 1;
    if (cp >= 0xF0) {
      cp &= 0x07;
      len = 4;
    } else if (cp >= 0xE0) {
      cp &= 0x0F;
      len = 3;
    } else if (cp >= 0xC0) {
      cp &= 0x1F;
      len = 2;
    }
    // The second bound stops a sequence that claims more bytes than remain from reading past the
    // end.
    for (std::size_t k = 1; k < len && i + k < valid.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += len;
    // Characters above U+FFFF are fed as two surrogates. U+1F600 becomes 0xF600 after the
    // subtraction and mixes 0xD83D, then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      mix(0xD800 + (cp >> 10));
      mix(0xDC00 + (cp & 0x3FF));
    } else {
      mix(cp);
    }
  }
  // The divisor must equal the palette size, and the palette order is part of the result. An empty
  // name leaves the start value, 2166136261, whose remainder 1 picks "#56c2b1".
  return std::string(kPalette[h % 10]);
}

}  // namespace render
