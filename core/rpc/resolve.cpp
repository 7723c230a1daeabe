/*
 * Turns the text a caller gives for a record into that record's stored id. Timers, projects,
 * clients and categories are copied out under a lock and matched in memory by match_by_name, while
 * entries are searched in SQL by the end of their id. Locks end before matching starts, so
 * resolvers can run one after another without ever holding two. The filter and patch functions
 * resolve their references first and check the times last, so a bad reference is reported before a
 * bad range. Failures travel up through TRY, and the first one ends the request.
 */
#include "rpc/resolve.h"

#include <fmt/format.h>

#include <algorithm>

#include "activity/column_read.h"
#include "activity/timers.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "projects/project_store.h"
#include "rpc/locks.h"
#include "state/app_state.h"
#include "util/local_time.h"
#include "util/try.h"
#include "util/unicode.h"

namespace rpc {

namespace {

ApiError no_match(std::string_view kind, std::string_view reference) {
  return ApiError::not_found(fmt::format("no {} matches \"{}\"", kind, reference));
}

ApiError many_matches(std::string_view kind, std::string_view reference,
                      std::vector<std::string> candidates) {
  return ApiError::ambiguous(
      fmt::format("\"{}\" matches more than one {}; be more specific", reference, kind),
      std::move(candidates));
}

// Compares bytes, so both sides must already be lower-cased. An empty needle would match
// everything; match_by_name refuses it beforehand.
bool starts_with(std::string_view name, std::string_view needle) {
  return name.size() >= needle.size() && name.compare(0, needle.size(), needle) == 0;
}

// An identifier wins over names, an exact name (any letter case) over names
// that begin with the needle; several records at the deciding step are
// ambiguous.
template <class Record, class IdOf, class NameOf>
Resolved<std::string> match_by_name(std::string_view kind, std::string_view reference,
                                    const std::vector<Record>& records, IdOf id_of, NameOf name_of) {
  // Two forms are kept: ids are compared with the trimmed text in its own case, names with the
  // lower-cased needle.
  const std::string_view trimmed = util::trim(reference);
  const std::string needle = util::to_lower(trimmed);
  if (needle.empty()) return std::unexpected(ApiError::invalid_argument(fmt::format("name a {}", kind)));
  for (const auto& r : records)
    if (id_of(r) == trimmed) return std::string(id_of(r));

  // Runs parallel to records: lowered[i] belongs to records[i], and both passes below rely on
  // that.
  std::vector<std::string> lowered;
  lowered.reserve(records.size());
  for (const auto& r : records) lowered.push_back(util::to_lower(name_of(r)));

  // Indexes into records. With the names Web, Website and Webinar, "webs" gives one hit by prefix,
  // while "we" gives three and is ambiguous.
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (lowered[i] == needle) hits.push_back(i);
  // Prefixes are tried only when no name is equal. Otherwise "web" could never select Web while
  // Website exists.
  if (hits.empty())
    for (std::size_t i = 0; i < records.size(); ++i)
      if (starts_with(lowered[i], needle)) hits.push_back(i);

  if (hits.empty()) return std::unexpected(no_match(kind, reference));
  if (hits.size() == 1) return std::string(id_of(records[hits[0]]));
  // Each candidate shows its id as well, because records may share a name and the id is then the
  // reference that tells them apart.
  std::vector<std::string> candidates;
  for (std::size_t i : hits)
    candidates.push_back(fmt::format("{} ({})", name_of(records[i]), id_of(records[i])));
  return std::unexpected(many_matches(kind, reference, std::move(candidates)));
}

// The explicit reference return type avoids a string copy per record; the result lives only as
// long as the record it came from.
constexpr auto id_of = [](const auto& r) -> const std::string& { return r.id; };
constexpr auto name_of = [](const auto& r) -> const std::string& { return r.name; };

// Reads a catalog list on the store's main connection.
template <class T>
Resolved<std::vector<T>> read_catalog(AppState& state, db::Result<std::vector<T>> (*list)(db::Connection&)) {
  // The guard lives until the return, so the list is read under the store lock and the caller gets
  // its own vector to match without it.
  auto store = TRY(lock(state.store));
  return or_failed(list(store->connection));
}

// The outer result carries failure and the inner optional carries absence, so a reference that
// matches nothing is an error, never an empty optional.
template <class F>
Resolved<std::optional<std::string>> resolve_optional(AppState& state,
                                                      const std::optional<std::string>& reference,
                                                      F resolve) {
  if (!reference) return std::optional<std::string>();
  return std::optional<std::string>(TRY(resolve(state, *reference)));
}

// Expects lower-case input; resolve_entry folds the letters first. Hyphens count towards the four
// characters, so "a1-f" passes and "a1f" is too short.
bool is_entry_tail(std::string_view r) {
  return r.size() >= 4 && std::all_of(r.begin(), r.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
         });
}

// Up to 6 live entries whose id is `tail` or ends with it.
db::Result<std::vector<std::string>> entries_ending_with(db::Connection& conn, std::string_view tail) {
  // Soft-deleted entries are left out, so they cannot make a tail ambiguous. Two rows would
  // already prove ambiguity; the limit of 6 bounds the candidates listed in the error.
  static constexpr std::string_view kSql = R"sql(
    SELECT id FROM time_entries
    WHERE deleted_at IS NULL AND (id = ?1 OR id LIKE '%' || ?1)
    LIMIT 6
  )sql";
  auto st = TRY(conn.prepare(kSql));
  TRY(st.bind(1, tail));
  std::vector<std::string> ids;
  while (TRY(st.step())) {
    auto id = TRY(activity::column::optional_text(st, 0));
    if (id) ids.push_back(std::move(*id));
  }
  return ids;
}

}  // namespace

Resolved<std::string> resolve_timer(AppState& state, std::string_view reference) {
  // Declared outside the block so that the list outlives the guard, which is released before
  // matching.
  activity::TimerList timers;
  {
    auto guard = TRY(lock(state.timers));
    timers = TRY(or_failed(activity::list_timers(*guard)));
  }
  // Timers are matched by their label, so name_of does not fit here.
  return match_by_name("timer", reference, timers, id_of,
                       [](const activity::Timer& t) -> const std::string& { return t.label; });
}

Resolved<std::string> resolve_project(AppState& state, std::string_view reference) {
  auto projects = TRY(read_catalog(state, projects::list_projects));
  return match_by_name("project", reference, projects, id_of, name_of);
}

Resolved<std::string> resolve_client(AppState& state, std::string_view reference) {
  auto clients = TRY(read_catalog(state, projects::list_clients));
  return match_by_name("client", reference, clients, id_of, name_of);
}

Resolved<std::string> resolve_category(AppState& state, std::string_view reference) {
  auto categories = TRY(read_catalog(state, projects::list_categories));
  return match_by_name("category", reference, categories, id_of, name_of);
}

Resolved<std::optional<std::string>> resolve_optional_project(AppState& state,
                                                              const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_project);
}

Resolved<std::optional<std::string>> resolve_optional_client(AppState& state,
                                                             const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_client);
}

Resolved<std::optional<std::string>> resolve_optional_category(AppState& state,
                                                               const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_category);
}

Resolved<std::string> resolve_entry(AppState& state, std::string_view reference) {
  std::string r(util::trim(reference));
  // Folds ASCII letters only: "A1B2" becomes "a1b2", which is_entry_tail accepts.
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Only hexadecimal digits and hyphens reach the query, so the LIKE pattern
  // can only match identifiers that end with r.
  if (!is_entry_tail(r)) return std::unexpected(no_match("entry", r));
  std::vector<std::string> ids;
  {
    auto reader = TRY(lock(state.reader));
    ids = TRY(or_failed(entries_ending_with(*reader, r)));
  }
  // A complete id wins even when other ids end with the same text, so this must come before the
  // count is looked at.
  if (std::find(ids.begin(), ids.end(), r) != ids.end()) return r;
  if (ids.size() == 1) return std::move(ids.front());
  if (ids.empty()) return std::unexpected(no_match("entry", r));
  return std::unexpected(many_matches("entry", r, std::move(ids)));
}

Resolved<std::vector<std::string>> resolve_entries(AppState& state,
                                                   const std::vector<std::string>& references) {
  if (references.empty()) return std::unexpected(ApiError::invalid_argument("name at least one entry"));
  std::vector<std::string> ids;
  for (const auto& reference : references) {
    // Each reference takes and releases the reader lock by itself. The first failure discards the
    // ids gathered so far.
    std::string id = TRY(resolve_entry(state, reference));
    // Duplicates are judged on resolved ids, so a full id and its own tail given together yield
    // one entry.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  }
  return ids;
}

Resolved<activity::EntryFilter> resolve_filter(AppState& state, activity::EntryFilter filter) {
  // "none" (exactly) selects entries without a value and is no reference.
  auto resolve_field = [&](std::optional<std::string>& field, auto resolve) -> Resolved<void> {
    // The comparison is made on the raw text: "None" or " none" goes to the resolver like any
    // other name.
    if (!field || *field == "none") return {};
    field = TRY(resolve(state, *field));
    return {};
  };
  TRY(resolve_field(filter.category_id, resolve_category));
  TRY(resolve_field(filter.project_id, resolve_project));
  TRY(resolve_field(filter.client_id, resolve_client));
  // Equal ends are refused too: 1000 to 1000 fails, 1000 to 1001 passes.
  if (filter.start_ms >= filter.end_ms)
    return std::unexpected(ApiError::invalid_argument("--to must be after --from"));
  return filter;
}

Resolved<activity::UpdateTimeEntry> resolve_entry_patch(AppState& state, activity::UpdateTimeEntry patch) {
  // The empty text and "none" both clear the link.
  auto resolve_field = [&](std::optional<std::string>& field, auto resolve) -> Resolved<void> {
    if (!field) return {};
    // Clearing is passed on as a present but empty string, which stays distinct from an absent
    // field. Text of blanks only is not empty here; the resolver trims it and refuses it.
    if (field->empty() || *field == "none") {
      field = std::string();
      return {};
    }
    field = TRY(resolve(state, *field));
    return {};
  };
  TRY(resolve_field(patch.category_id, resolve_category));
  TRY(resolve_field(patch.project_id, resolve_project));
  // With only one time in the patch there is nothing to compare it with, since the stored entry is
  // not read here.
  if (patch.started_at && patch.ended_at && *patch.ended_at <= *patch.started_at)
    return std::unexpected(ApiError::invalid_argument("--to must be after --from"));
  return patch;
}

std::uint64_t local_day_start(std::int64_t now_ms) {
  auto start = util::local_day_start(now_ms);
  // A negative start must not reach the cast, where -1 would wrap to 18446744073709551615. One
  // hour east of UTC, the day holding instant 0 starts at -3600000 and gives 0.
  if (!start || *start < 0) return 0;
  return static_cast<std::uint64_t>(*start);
}

}  // namespace rpc
