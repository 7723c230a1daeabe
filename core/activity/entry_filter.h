// EntryFilter: the criteria of entry lists, reports and exports, and its
// translation into a WHERE clause with bound parameters. Pure; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "activity/sql_value.h"
#include "util/json_decode.h"
#include "util/result.h"

namespace activity {

struct EntryFilter {
  std::uint64_t start_ms = 0;  // entries starting at or after this instant
  std::uint64_t end_ms = 0;    // entries starting before this instant
  // An id, or "none" for entries without one.
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  std::optional<std::string> client_id;  // the client of the entry's project
  std::optional<std::string> app;        // a domain, or an application name, of its segments
  std::optional<std::string> status;     // a word of kStatusFilterWords; another fails the query
  std::optional<bool> billable;
  std::optional<std::string> search;  // words looked for in descriptions and window titles

  bool operator==(const EntryFilter&) const = default;

  // camelCase keys (startMs, endMs, categoryId, ...); a missing key or null
  // keeps the default, other keys are ignored.
  static json::Result<EntryFilter> from_value(const json::Value& v);
  // Every key in field order, null where absent.
  json::Value to_json() const;
};

// Conditions joined by " AND " (no WHERE), over `time_entries te` left-joined
// to `projects p`, and one parameter per "?" in order.
struct EntryFilterSql {
  std::string where_clause;
  std::vector<SqlValue> params;
};

// At most this many search words are used; the rest are ignored.
inline constexpr std::size_t kMaxSearchWords = 8;

// The search words: split at Unicode white space, "%" removed, empty words
// dropped, the first kMaxSearchWords kept.
std::vector<std::string> search_words(const std::string& search);

}  // namespace activity

namespace rpc {

// Adds the condition of one id criterion ("none" selects NULL; absent or
// empty adds nothing).
void id_filter_clause(const char* column, const std::optional<std::string>& value,
                      std::vector<std::string>& clauses, std::vector<activity::SqlValue>& params);

util::Result<activity::EntryFilterSql, std::string> time_entry_filter_clauses(
    const activity::EntryFilter& filter);

}  // namespace rpc
