// Suggestions and their stored evidence (table suggestions): the writer, the
// reader of an entry's latest suggestion per field, and the JSON forms of the
// `signals` and `alternatives` columns. Functions of the caller's connection;
// they lock nothing, the caller holds the connection's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/sqlite.h"

namespace ai::store {

// One reason behind a suggestion.
struct Signal {
  std::string kind;  // the source of the reason, chosen by its producer
  std::string text;  // shown to the user
  bool operator==(const Signal&) const = default;
};

// The app or site that held most of the entry's time.
struct Dominant {
  std::string kind;   // "app" or "domain"
  std::string key;    // bundle identifier or app name; or the domain
  std::string label;  // shown to the user
  double share = 0;   // fraction of the block's time
  bool operator==(const Dominant&) const = default;
};

struct StoredSignals {
  std::vector<Signal> items;
  std::optional<Dominant> dominant;
  bool operator==(const StoredSignals&) const = default;
};

// A second-choice value.
struct Alternative {
  std::optional<std::string> value_id;
  double confidence = 0;
  bool operator==(const Alternative&) const = default;
};

enum class SuggestionField { Category, Project };

// One field's suggestion, ready to be stored.
struct ScoredSuggestion {
  std::optional<std::string> value_id;
  double confidence = 0;
  double raw_confidence = 0;
  std::string tier;    // "rule", "model" or "personal"
  std::string engine;  // "rules", "full" or "fallback"
  std::vector<Signal> signals;
  std::vector<Alternative> alternatives;
};

// One row as read back.
struct Suggestion {
  std::string id;
  std::string entry_id;
  std::string field;
  std::optional<std::string> value_id;
  double confidence = 0;
  StoredSignals signals;
  std::string rationale;  // empty when the column is NULL
  std::vector<Alternative> alternatives;
  std::string engine;
  std::optional<std::string> model_version;
  std::optional<std::string> outcome;
  std::int64_t created_at = 0;
  bool operator==(const Suggestion&) const = default;
};

// {"key","kind","label","share"} in this order; a non-finite share is null.
nlohmann::ordered_json dominant_to_json(const Dominant& dominant);
// An array of {"kind","text"} objects.
nlohmann::ordered_json signals_to_json(const std::vector<Signal>& signals);

// The compact texts of the `signals` and `alternatives` columns.
std::string stored_signals_text(const std::optional<Dominant>& dominant, const std::vector<Signal>& signals);
std::string alternatives_text(const std::vector<Alternative>& alternatives);
// Tolerant readers: text that does not read back gives no signals (no items,
// no dominant) or an empty list; they never fail.
StoredSignals parse_stored_signals(std::string_view text);
std::vector<Alternative> parse_alternatives(std::string_view text);

// The signals' non-empty texts joined by " · ", the first character upper-cased.
std::string build_rationale(const std::vector<Signal>& signals);

// Stores one suggestion row and answers its new id.
db::Result<std::string> insert_suggestion(db::Connection& conn, std::string_view entry_id,
                                          SuggestionField field, const ScoredSuggestion& suggestion,
                                          const std::optional<Dominant>& dominant,
                                          std::string_view model_version,
                                          const std::optional<std::string>& outcome, std::int64_t now_ms);

// The newest row per field that is not deleted, the category first.
db::Result<std::vector<Suggestion>> latest_suggestions(db::Connection& conn, std::string_view entry_id);

// What a review of many entries needs of their latest suggestions (the same
// rows as latest_suggestions gives for each).
struct LatestOutcome {
  std::string id;
  std::string field;
  std::optional<std::string> value_id;
  std::optional<std::string> outcome;
};

// A suggestion row as the choice of the latest per field and the outcome
// snapshots of the entry history read it.
struct SuggestionOutcomeRow {
  std::string entry_id;
  std::string id;
  std::string field;
  std::optional<std::string> value_id;
  std::optional<std::string> outcome;
  std::int64_t created_at = 0;
  bool deleted = false;
  std::int64_t rowid = 0;
};
// Every suggestion row of the listed entries, deleted ones too, in one
// statement; an id listed twice gives its rows twice.
db::Result<std::vector<SuggestionOutcomeRow>> suggestion_outcome_rows(db::Connection& conn,
                                                                      std::span<const std::string> entry_ids);
// entry id -> its latest suggestions among `rows`, one per field (the
// category first), for the entries that have any: per field the row that is
// not deleted with the greatest created_at; of two written in the same
// millisecond, the one inserted first stands.
std::map<std::string, std::vector<LatestOutcome>> latest_of(std::span<const SuggestionOutcomeRow> rows);

// One row of the latest_suggestions query.
db::Result<Suggestion> read_suggestion_row(const db::Statement& st);

}  // namespace ai::store
