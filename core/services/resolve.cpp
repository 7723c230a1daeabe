/*
 * Turns typed references into record ids, or into an error that says why none was chosen. Timers
 * and catalog records are loaded as whole lists and then matched in memory by match_by_name.
 * Entries go through resolve_entries instead, which sorts references into whole ids and tails on a
 * reader connection and then builds the answer in request order. The filter and patch resolvers
 * reuse the catalog resolvers field by field and check the time range last, so a bad reference is
 * reported before a bad range.
 */
#include "services/resolve.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "activity/column_read.h"
#include "activity/timers.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "projects/project_store.h"
#include "services/access.h"
#include "state/app_state.h"
#include "util/try.h"
#include "util/unicode.h"

namespace services {

namespace {

// The most candidates an ambiguous entry tail lists.
constexpr std::size_t kMaxEntryCandidates = 6;

Error no_match(std::string_view kind, std::string_view reference) {
  return Error::not_found(fmt::format("no {} matches \"{}\"", kind, reference));
}

Error many_matches(std::string_view kind, std::string_view reference, std::vector<std::string> candidates) {
  return Error::ambiguous(fmt::format("\"{}\" matches more than one {}; be more specific", reference, kind),
                          std::move(candidates));
}

bool starts_with(std::string_view name, std::string_view needle) {
  return name.size() >= needle.size() && name.compare(0, needle.size(), needle) == 0;
}

// An identifier wins over names, an exact name (any letter case) over names
// that begin with the needle; several records at the deciding step are
// ambiguous.
template <class Record, class IdOf, class NameOf>
Result<std::string> match_by_name(std::string_view kind, std::string_view reference,
                                  const std::vector<Record>& records, IdOf id_of, NameOf name_of) {
  // Ids are compared with the trimmed text as typed, so their letter case counts, while names are
  // compared in lower case on both sides. With records named Work and Workshop, "work" picks Work
  // by exact name, "works" picks Workshop by its beginning, and "wor" is ambiguous between the
  // two.
  const std::string_view trimmed = util::trim(reference);
  const std::string needle = util::to_lower(trimmed);
  // Blank input must stop here: an empty needle begins every name, so it would otherwise match the
  // whole list.
  if (needle.empty()) return std::unexpected(Error::invalid_argument(fmt::format("name a {}", kind)));
  for (const auto& r : records)
    if (id_of(r) == trimmed) return std::string(id_of(r));

  // Runs parallel to records, so an index in hits is valid for both vectors.
  std::vector<std::string> lowered;
  lowered.reserve(records.size());
  for (const auto& r : records) lowered.push_back(util::to_lower(name_of(r)));

  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < records.size(); ++i)
    if (lowered[i] == needle) hits.push_back(i);
  // Beginnings are tried only when no exact name was found; otherwise a record called Work could
  // never be reached by name beside Workshop.
  if (hits.empty())
    for (std::size_t i = 0; i < records.size(); ++i)
      if (starts_with(lowered[i], needle)) hits.push_back(i);

  if (hits.empty()) return std::unexpected(no_match(kind, reference));
  if (hits.size() == 1) return std::string(id_of(records[hits[0]]));
  // Each candidate shows the name with its id in parentheses. The id is what tells records with
  // equal names apart, and typing it settles the choice.
  std::vector<std::string> candidates;
  for (std::size_t i : hits)
    candidates.push_back(fmt::format("{} ({})", name_of(records[i]), id_of(records[i])));
  return std::unexpected(many_matches(kind, reference, std::move(candidates)));
}

// The return types are spelled out because a plain lambda return would copy the string for every
// record compared.
constexpr auto id_of = [](const auto& r) -> const std::string& { return r.id; };
constexpr auto name_of = [](const auto& r) -> const std::string& { return r.name; };

// Reads a catalog list on the store's main connection, so that a reference
// sees what the writes before it left.
template <class T>
Result<std::vector<T>> read_catalog(AppState& state, db::Result<std::vector<T>> (*list)(db::Connection&)) {
  // The guard lives until the list has been read and converted, then goes at return, so callers
  // match against their own copy with no lock held.
  auto store = TRY(lock(state.store));
  return or_failed(list(store->connection));
}

template <class F>
Result<std::optional<std::string>> resolve_optional(AppState& state,
                                                    const std::optional<std::string>& reference, F resolve) {
  // No reference is a success holding an empty optional, which callers can tell apart from a
  // reference that failed to resolve.
  if (!reference) return std::optional<std::string>();
  return std::optional<std::string>(TRY(resolve(state, *reference)));
}

// Trimmed and in lower case; entry ids are written in lower case.
std::string normalized_entry_reference(std::string_view reference) {
  return util::ascii_lower(util::trim(reference));
}

// Expects text already put in lower case: "A1B2" fails here but passes as "a1b2" after
// normalized_entry_reference. "3d4" is too short. A whole id passes too, since it consists of the
// same characters.
bool is_entry_tail(std::string_view r) {
  return r.size() >= 4 && std::all_of(r.begin(), r.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
         });
}

// A deleted entry counts as absent. Its full id is then treated as a tail, finds no live row and
// ends as not found.
db::Result<bool> is_live_entry(db::Connection& conn, std::string_view id) {
  auto found = TRY(conn.query_optional<std::int64_t>(
      R"sql(SELECT 1 FROM time_entries WHERE id = ?1 AND deleted_at IS NULL)sql", id));
  return found.has_value();
}

// For each tail, up to kMaxEntryCandidates live ids that end with it, from one
// pass over the live ids whatever the number of tails.
db::Result<std::map<std::string, std::vector<std::string>>> ids_ending_with(
    db::Connection& conn, const std::set<std::string>& tails) {
  std::map<std::string, std::vector<std::string>> found;
  std::set<std::size_t> lengths;
  for (const auto& tail : tails) {
    // Creates an empty list for the tail, so that one without matches is still present in the
    // answer and the lookup below finds every wanted tail.
    found[tail];
    lengths.insert(tail.size());
  }
  auto st = TRY(conn.query(R"sql(SELECT id FROM time_entries WHERE deleted_at IS NULL)sql"));
  while (TRY(st.step())) {
    auto id = TRY(activity::column::optional_text(st, 0));
    if (!id) continue;
    // One lookup per distinct length replaces a comparison with each tail. For tails "c3d4" and
    // "fc3d4", an id ending in 0fc3d4 is cut to its last 4 and its last 5 characters, and both
    // hit.
    for (std::size_t length : lengths) {
      // The set is in ascending order, so once one length exceeds the id all later ones do too;
      // this also keeps the subtraction below from wrapping.
      if (length > id->size()) break;
      auto hit = found.find(id->substr(id->size() - length));
      // The cap limits what is listed, not the scan. It must stay at 2 or more, because
      // entry_from_matches recognises ambiguity by seeing a second id.
      if (hit != found.end() && hit->second.size() < kMaxEntryCandidates) hit->second.push_back(*id);
    }
  }
  return found;
}

// What a tail's matches answer.
Result<std::string> entry_from_matches(const std::string& tail, const std::vector<std::string>& ids) {
  if (ids.size() == 1) return ids.front();
  if (ids.empty()) return std::unexpected(no_match("entry", tail));
  return std::unexpected(many_matches("entry", tail, ids));
}

}  // namespace

Result<std::string> resolve_timer(AppState& state, std::string_view reference) {
  activity::TimerList timers;
  {
    // The inner scope drops the timers lock before matching starts; match_by_name works on the
    // copied list.
    auto guard = TRY(lock(state.timers));
    timers = TRY(or_failed(activity::list_timers(*guard)));
  }
  return match_by_name("timer", reference, timers, id_of,
                       [](const activity::Timer& t) -> const std::string& { return t.label; });
}

Result<std::string> resolve_project(AppState& state, std::string_view reference) {
  auto projects = TRY(read_catalog(state, projects::list_projects));
  return match_by_name("project", reference, projects, id_of, name_of);
}

Result<std::string> resolve_client(AppState& state, std::string_view reference) {
  auto clients = TRY(read_catalog(state, projects::list_clients));
  return match_by_name("client", reference, clients, id_of, name_of);
}

Result<std::string> resolve_category(AppState& state, std::string_view reference) {
  auto categories = TRY(read_catalog(state, projects::list_categories));
  return match_by_name("category", reference, categories, id_of, name_of);
}

Result<std::optional<std::string>> resolve_optional_project(AppState& state,
                                                            const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_project);
}

Result<std::optional<std::string>> resolve_optional_client(AppState& state,
                                                           const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_client);
}

Result<std::optional<std::string>> resolve_optional_category(AppState& state,
                                                             const std::optional<std::string>& reference) {
  return resolve_optional(state, reference, resolve_category);
}

Result<std::string> resolve_entry(AppState& state, std::string_view reference) {
  auto ids = TRY(resolve_entries(state, {std::string(reference)}));
  // front() is valid because a successful answer to one reference holds exactly one id.
  return std::move(ids.front());
}

Result<std::vector<std::string>> resolve_entries(AppState& state,
                                                 const std::vector<std::string>& references) {
  if (references.empty()) return std::unexpected(Error::invalid_argument("name at least one entry"));
  std::vector<std::string> wanted;
  wanted.reserve(references.size());
  for (const auto& reference : references) wanted.push_back(normalized_entry_reference(reference));

  // Only hexadecimal digits and hyphens reach the database, and the first
  // reference that cannot name an entry answers before any lookup.
  std::set<std::string> whole;
  // A reference lands in whole or in tails, never both, and a repeated one is looked up once.
  std::set<std::string> tails;
  std::map<std::string, std::vector<std::string>> matches;
  {
    auto reader = TRY(lock_reader(state));
    for (const auto& r : wanted) {
      // Nothing after a malformed reference can affect the answer, since the loop below returns at
      // that same place at the latest. An earlier reference that is unknown or ambiguous still
      // answers first.
      if (!is_entry_tail(r)) break;
      if (whole.contains(r) || tails.contains(r)) continue;
      if (TRY(or_failed(is_live_entry(*reader, r))))
        whole.insert(r);
      else
        tails.insert(r);
    }
    // The pass over all live ids is skipped when every reference was a whole id.
    if (!tails.empty()) matches = TRY(or_failed(ids_ending_with(*reader, tails)));
  }

  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const auto& r : wanted) {
    if (!is_entry_tail(r)) return std::unexpected(no_match("entry", r));
    // Each tail reached here was collected above, so matches already has its list, possibly empty.
    std::string id = whole.contains(r) ? r : TRY(entry_from_matches(r, matches[r]));
    // Duplicates are judged by resolved id, not by text: an id followed by its own tail, such as
    // "a1b2", yields one element at the first position.
    if (seen.insert(id).second) ids.push_back(std::move(id));
  }
  return ids;
}

// Works on its own copy of the filter, so a failure halfway leaves the caller's filter untouched.
Result<activity::EntryFilter> resolve_filter(AppState& state, activity::EntryFilter filter) {
  // "none" (exactly) selects entries without a value and is no reference.
  auto resolve_field = [&](std::optional<std::string>& field, auto resolve) -> Result<void> {
    if (!field || *field == "none") return {};
    field = TRY(resolve(state, *field));
    return {};
  };
  TRY(resolve_field(filter.category_id, resolve_category));
  TRY(resolve_field(filter.project_id, resolve_project));
  TRY(resolve_field(filter.client_id, resolve_client));
  // An empty range is refused as well: a start of 1000 needs an end of at least 1001.
  if (filter.start_ms >= filter.end_ms)
    return std::unexpected(Error::invalid_argument("--to must be after --from"));
  return filter;
}

Result<activity::UpdateTimeEntry> resolve_entry_patch(AppState& state, activity::UpdateTimeEntry patch) {
  // The empty text and "none" both clear the link.
  auto resolve_field = [&](std::optional<std::string>& field, auto resolve) -> Result<void> {
    // Absent and empty mean different things in a patch: an absent field passes through as absent,
    // while an empty one asks for the link to be cleared.
    if (!field) return {};
    if (field->empty() || *field == "none") {
      field = std::string();
      return {};
    }
    field = TRY(resolve(state, *field));
    return {};
  };
  TRY(resolve_field(patch.category_id, resolve_category));
  TRY(resolve_field(patch.project_id, resolve_project));
  // With one time given there is nothing here to compare it with, so it passes through unchecked.
  // Equal times are refused.
  if (patch.started_at && patch.ended_at && *patch.ended_at <= *patch.started_at)
    return std::unexpected(Error::invalid_argument("--to must be after --from"));
  return patch;
}

}  // namespace services
