/*
 * Stores suggestions as database rows and reads them back. On the way in, signals and alternatives
 * become JSON text and the signal texts are joined into a rationale; on the way out the parsers
 * turn that JSON back into structs. Unreadable JSON costs a row its signals or alternatives,
 * whereas a failed read of another column fails the whole call. latest_suggestions picks the
 * standing row per field in SQL, and latest_of applies the same rule in memory to rows from
 * suggestion_outcome_rows, so the two must change together.
 */
#include "ai/suggestions.h"

#include <unicode/utf8.h>

#include <cmath>
#include <set>

#include "activity/column_read.h"
#include "util/json_reader.h"
#include "util/try.h"
#include "util/unicode.h"
#include "util/uuid.h"

namespace ai::store {

namespace col = activity::column;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// JSON has no form for NaN or infinity, so these are written as null.
ordered_json number_or_null(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

// True when an object anywhere in `v` names a key twice (the reader keeps both).
bool has_duplicate_key(const ::json::Value& v) {
  // Each object gets its own key set, so the same key in a parent and its child, or in two array
  // items, is no duplicate.
  if (v.is_object()) {
    std::set<std::string_view> keys;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!keys.insert(it.key()).second || has_duplicate_key(it.value())) return true;
    }
  } else if (v.is_array()) {
    for (const auto& item : v)
      if (has_duplicate_key(item)) return true;
  }
  return false;
}

// Reads strictly: text the JSON reader refuses, or a duplicate key anywhere,
// makes the text unreadable.
std::optional<::json::Value> parse_without_duplicates(std::string_view text) {
  auto value = ::json::parse(text);
  if (!value || has_duplicate_key(*value)) return std::nullopt;
  return std::move(*value);
}

// A member of the wrong type counts the same as a missing one.
std::optional<std::string> string_member(const ::json::Value& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Signal> read_signal(const ::json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  auto kind = string_member(v, "kind");
  auto text = string_member(v, "text");
  if (!kind || !text) return std::nullopt;
  return Signal{std::move(*kind), std::move(*text)};
}

// Needs all four members with the right types; additional members are ignored.
std::optional<Dominant> read_dominant(const ::json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  auto kind = string_member(v, "kind");
  auto key = string_member(v, "key");
  auto label = string_member(v, "label");
  auto share = v.find("share");
  if (!kind || !key || !label || share == v.end() || !share->is_number()) return std::nullopt;
  return Dominant{std::move(*kind), std::move(*key), std::move(*label), share->get<double>()};
}

}  // namespace

// ordered_json keeps insertion order, so the order of these lines is the order of keys in the
// stored text.
ordered_json dominant_to_json(const Dominant& d) {
  ordered_json o = ordered_json::object();
  o["key"] = d.key;
  o["kind"] = d.kind;
  o["label"] = d.label;
  o["share"] = number_or_null(d.share);
  return o;
}

ordered_json signals_to_json(const std::vector<Signal>& signals) {
  ordered_json a = ordered_json::array();
  for (const auto& s : signals) {
    ordered_json o = ordered_json::object();
    o["kind"] = s.kind;
    o["text"] = s.text;
    a.push_back(std::move(o));
  }
  return a;
}

// "dominant" is written even when there is none, as null, which parse_stored_signals reads back as
// none.
std::string stored_signals_text(const std::optional<Dominant>& dominant, const std::vector<Signal>& signals) {
  ordered_json o = ordered_json::object();
  o["dominant"] = dominant ? dominant_to_json(*dominant) : ordered_json(nullptr);
  o["items"] = signals_to_json(signals);
  // An indent of -1 gives compact text. The replace handler swaps invalid UTF-8 for U+FFFD, where
  // the default handler would throw.
  return o.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string alternatives_text(const std::vector<Alternative>& alternatives) {
  ordered_json a = ordered_json::array();
  for (const auto& alt : alternatives) {
    ordered_json o = ordered_json::object();
    // A "no project" alternative is written without valueId, and parse_alternatives reads a
    // missing or null valueId as that same empty value.
    if (alt.value_id) o["valueId"] = *alt.value_id;
    o["confidence"] = number_or_null(alt.confidence);
    a.push_back(std::move(o));
  }
  return a.dump(-1, ' ', false, json::error_handler_t::replace);
}

// All or nothing: one malformed item, or a malformed dominant, gives an empty result rather than a
// partial one. A missing "items" is accepted as an empty list.
StoredSignals parse_stored_signals(std::string_view text) {
  auto value = parse_without_duplicates(text);
  if (!value || !value->is_object()) return {};
  StoredSignals out;
  if (auto items = value->find("items"); items != value->end()) {
    if (!items->is_array()) return {};
    for (const auto& item : *items) {
      auto signal = read_signal(item);
      if (!signal) return {};
      out.items.push_back(std::move(*signal));
    }
  }
  if (auto dominant = value->find("dominant"); dominant != value->end() && !dominant->is_null()) {
    out.dominant = read_dominant(*dominant);
    // Returns a fresh empty value, so the items already read are dropped as well.
    if (!out.dominant) return {};
  }
  return out;
}

// One bad element empties the whole list, so a caller does not see a shortened list as if it were
// complete. The stored order is kept.
std::vector<Alternative> parse_alternatives(std::string_view text) {
  auto value = parse_without_duplicates(text);
  if (!value || !value->is_array()) return {};
  std::vector<Alternative> out;
  for (const auto& item : *value) {
    if (!item.is_object()) return {};
    auto confidence = item.find("confidence");
    if (confidence == item.end() || !confidence->is_number()) return {};
    Alternative alt;
    alt.confidence = confidence->get<double>();
    if (auto id = item.find("valueId"); id != item.end() && !id->is_null()) {
      if (!id->is_string()) return {};
      alt.value_id = id->get<std::string>();
    }
    out.push_back(std::move(alt));
  }
  return out;
}

// Joins the non-empty texts and capitalises the first character: "titles mention Apollo" and "the
// on-device model agrees" become "Titles mention Apollo · the on-device model agrees".
std::string build_rationale(const std::vector<Signal>& signals) {
  std::string joined;
  for (const auto& s : signals) {
    if (s.text.empty()) continue;
    if (!joined.empty()) joined += " \u00b7 ";
    joined += s.text;
  }
  // U8_NEXT below reads at least one byte, so an empty string has to leave here.
  if (joined.empty()) return joined;
  const auto* p = reinterpret_cast<const uint8_t*>(joined.data());
  int32_t end = 0;
  UChar32 c;
  // Moves end past the first code point, which takes one to four bytes in UTF-8. Cutting after a
  // single byte could split a character. Only the new offset is needed, not c.
  U8_NEXT(p, end, static_cast<int32_t>(joined.size()), c);
  (void)c;
  const auto first_len = static_cast<size_t>(end);
  // Rebuilt from two pieces rather than changed in place, because an upper-case form can take a
  // different number of bytes.
  return util::to_upper(std::string_view(joined).substr(0, first_len)) + joined.substr(first_len);
}

// Writes one row and returns its new id. The dominant share is passed beside the suggestion and
// stored inside the signals JSON, not in a column of its own.
db::Result<std::string> insert_suggestion(db::Connection& conn, std::string_view entry_id,
                                          SuggestionField field, const ScoredSuggestion& s,
                                          const std::optional<Dominant>& dominant,
                                          std::string_view model_version,
                                          const std::optional<std::string>& outcome, std::int64_t now_ms) {
  static constexpr std::string_view kSql = R"sql(
    INSERT INTO suggestions (id, entry_id, field, value_id, confidence, raw_confidence, tier, signals,
                             rationale, alternatives, engine, model_version, outcome, created_at, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14);
  )sql";
  std::string id = util::uuid_v7();
  const char* field_word = field == SuggestionField::Category ? "category" : "project";
  // The arguments bind by position to ?1 through ?14, so their order must follow the column list.
  // ?14 is used twice, which makes created_at and updated_at equal on a new row.
  TRY(conn.execute(kSql, id, entry_id, field_word, s.value_id, s.confidence, s.raw_confidence, s.tier,
                   stored_signals_text(dominant, s.signals), build_rationale(s.signals),
                   alternatives_text(s.alternatives), s.engine, model_version, outcome, now_ms));
  return id;
}

// Reads by column index, so a query that uses it must select in the order latest_suggestions does.
// Raw confidence and tier are not among those columns.
db::Result<Suggestion> read_suggestion_row(const db::Statement& st) {
  Suggestion s;
  s.id = TRY(col::text(st, 0));
  s.entry_id = TRY(col::text(st, 1));
  s.field = TRY(col::text(st, 2));
  s.value_id = TRY(col::optional_text(st, 3));
  s.confidence = TRY(col::real(st, 4));
  // When the text cannot be had, the signals keep their defaults and the row is still returned;
  // the alternatives below work the same way.
  if (auto signals = col::lenient_text(st, 5)) s.signals = parse_stored_signals(*signals);
  s.rationale = TRY(col::optional_text(st, 6)).value_or("");
  if (auto alternatives = col::lenient_text(st, 7)) s.alternatives = parse_alternatives(*alternatives);
  s.engine = TRY(col::text(st, 8));
  s.model_version = TRY(col::optional_text(st, 9));
  s.outcome = TRY(col::optional_text(st, 10));
  s.created_at = TRY(col::integer(st, 11));
  return s;
}

db::Result<std::vector<Suggestion>> latest_suggestions(db::Connection& conn, std::string_view entry_id) {
  // Deleted rows are excluded in the inner query as well; otherwise a deleted newest row would set
  // the maximum and hide the live ones. Sorting by field puts rows that tie on time next to each
  // other, lowest rowid first, which the check against out.back() relies on.
  static constexpr std::string_view kSql = R"sql(
    SELECT id, entry_id, field, value_id, confidence, signals, rationale, alternatives, engine,
           model_version, outcome, created_at
    FROM suggestions s
    WHERE s.entry_id = ?1 AND s.deleted_at IS NULL
      AND s.created_at = (SELECT MAX(n.created_at) FROM suggestions n
                          WHERE n.entry_id = s.entry_id AND n.field = s.field AND n.deleted_at IS NULL)
    ORDER BY CASE field WHEN 'category' THEN 0 ELSE 1 END, s.rowid;
  )sql";
  auto st = TRY(conn.query(kSql, entry_id));
  std::vector<Suggestion> out;
  while (TRY(st.step())) {
    auto s = TRY(read_suggestion_row(st));
    // Two rows written in the same millisecond: the first one written stands,
    // as approval decides it (latest_of).
    if (!out.empty() && out.back().field == s.field) continue;
    out.push_back(std::move(s));
  }
  return out;
}

// Returns deleted rows too, flagged, and in no set order; latest_of does the filtering and
// choosing.
db::Result<std::vector<SuggestionOutcomeRow>> suggestion_outcome_rows(
    db::Connection& conn, std::span<const std::string> entry_ids) {
  // Driven by the list: one index search per entry. "entry_id IN (SELECT
  // ...)" would first copy the list into a temporary index.
  static constexpr std::string_view kSql = R"sql(
    SELECT s.entry_id, s.id, s.field, s.value_id, s.outcome, s.created_at, s.deleted_at IS NOT NULL, s.rowid
    FROM json_each(?1) AS l JOIN suggestions s ON s.entry_id = l.value;
  )sql";
  std::vector<SuggestionOutcomeRow> out;
  if (entry_ids.empty()) return out;
  // The ids travel as one JSON array in a single parameter, so the statement stays the same for a
  // list of any length.
  auto st = TRY(conn.query(kSql, ::json::dump(::json::Value(entry_ids))));
  while (TRY(st.step())) {
    out.push_back(SuggestionOutcomeRow{TRY(col::text(st, 0)), TRY(col::text(st, 1)), TRY(col::text(st, 2)),
                                       TRY(col::optional_text(st, 3)), TRY(col::optional_text(st, 4)),
                                       TRY(col::integer(st, 5)), TRY(col::integer(st, 6)) != 0,
                                       TRY(col::integer(st, 7))});
  }
  return out;
}

// The newest live row wins, and at equal times the lower rowid. With rows (time 100, rowid 7) and
// (100, 5), rowid 5 stands; a row at time 101 beats both. The order of the input does not matter.
std::map<std::string, std::vector<LatestOutcome>> latest_of(std::span<const SuggestionOutcomeRow> rows) {
  // (entry, field) -> the row standing so far.
  std::map<std::pair<std::string_view, std::string_view>, const SuggestionOutcomeRow*> best;
  for (const auto& r : rows) {
    // Skipped before the comparison, so a deleted row cannot displace a live one. An entry with
    // nothing but deleted rows is absent from the result.
    if (r.deleted) continue;
    // try_emplace leaves an existing row in place, so held is the row to beat, or r itself when it
    // was just added.
    auto [it, added] = best.try_emplace({r.entry_id, r.field}, &r);
    const SuggestionOutcomeRow& held = *it->second;
    if (!added &&
        (r.created_at > held.created_at || (r.created_at == held.created_at && r.rowid < held.rowid)))
      it->second = &r;
  }
  // best holds views and pointers into rows and must not outlive them; the result is keyed by
  // strings of its own.
  std::map<std::string, std::vector<LatestOutcome>> out;
  for (const auto& [key, r] : best)  // by entry, then field
    out[r->entry_id].push_back(LatestOutcome{r->id, r->field, r->value_id, r->outcome});
  return out;
}

}  // namespace ai::store
