// TimeEntry: one row of time_entries, with the readers every entry query
// shares. Run on the caller's thread with a connection the caller has locked
// (the store's, under the store mutex, for get_time_entry/get_time_entries).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_words.h"
#include "ai/entry_ai_state.h"
#include "util/sqlite.h"

namespace activity {

struct TimeEntry {
  // The fifteen columns, in the order every entry query selects them.
  std::string id;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::string description;
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  EntryStatus status = EntryStatus::Pending;
  std::optional<std::string> approved_by;
  EntrySource source = EntrySource::Auto;
  bool billable = false;
  std::optional<std::string> invoice_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string description_origin;
  // Filled only by the entry lists that carry the suggestion state.
  std::optional<ai::store::EntryAiState> ai;
  std::optional<std::string> dominant_app;

  bool operator==(const TimeEntry&) const = default;
};

// The column list that feeds read_time_entry_row, for queries without an alias.
inline constexpr std::string_view kTimeEntryColumns =
    "id, started_at, ended_at, description, category_id, project_id, status, approved_by, source, "
    "billable, invoice_id, created_at, updated_at, deleted_at, description_origin";

// Columns 0..14 of the current row. A column of the wrong storage class, or a
// status or source that is none of their words, is an error.
db::Result<TimeEntry> read_time_entry_row(const db::Statement& st);
// Every row of a bound statement; the first error drops the rows read so far.
db::Result<std::vector<TimeEntry>> collect_time_entries(db::Statement& st);
// The first row of `sql` with `id` bound to ?1; "Query returned no rows" when none.
db::Result<TimeEntry> query_time_entry(db::Connection& conn, std::string_view sql, std::string_view id);
// One entry by id, deleted or not.
db::Result<TimeEntry> get_time_entry(db::Connection& conn, std::string_view id);
// The live entries among `ids`, in the order given; missing and deleted ids
// are skipped, any other failure (an unreadable row, a database error)
// fails the whole list.
db::Result<std::vector<TimeEntry>> get_time_entries(db::Connection& conn, std::span<const std::string> ids);

}  // namespace activity
