/*
 * Finds the rule offer that stored corrections support and writes the rule for the user's answer.
 * suggest_rule_for_entry starts from one entry and looks for others that back it, while
 * apply_rule_suggestion starts from an offer and, on acceptance, looks for an entry that would
 * still show it. Both directions share rule_exists, approved_corrections and the same threshold,
 * so a changed condition in one has to be matched in the other. The state lies in the database:
 * the rule written for either answer is what ends the offer.
 */
#include "ai/rule_suggestion.h"

#include <unordered_set>

#include <fmt/format.h>

#include "projects/rules.h"
#include "util/try.h"

namespace ai::store {
namespace {

// Counts the entry that shows the offer as well, hence the n + 1 and others + 1 in the
// comparisons: two other entries are enough.
constexpr std::uint32_t kMinCorrections = 3;

// A rule for this kind, pattern (any letter case) and field, enabled or not:
// an accepted offer and a declined one both end the offer.
db::Result<bool> rule_exists(db::Connection& conn, std::string_view field, std::string_view kind,
                             std::string_view pattern) {
  // The CASE looks only at the column of the asked field, so a rule that sets just a project does
  // not block a category offer. SQLite's built-in lower() folds ASCII letters only.
  auto found = TRY(conn.query_optional<std::int64_t>(R"sql(
    SELECT 1 FROM rules
    WHERE deleted_at IS NULL AND match_kind = ?2 AND lower(pattern) = lower(?3)
      AND (CASE ?1 WHEN 'project' THEN project_id ELSE category_id END) IS NOT NULL
    LIMIT 1
  )sql",
                                                     field, kind, pattern));
  return found.has_value();
}

// Approved entries other than `entry_id` whose value in the field is `value`
// and that hold a changed or rejected suggestion of another value for the
// same dominant. Signals that are not valid JSON count as no dominant.
db::Result<std::vector<std::string>> approved_corrections(db::Connection& conn, std::string_view entry_id,
                                                          std::string_view field, std::string_view value,
                                                          std::string_view kind, std::string_view key) {
  // IS NOT, unlike !=, also holds for a NULL value_id, so a suggestion without a value counts as
  // another value. Any suggestion of an entry may match, not just its latest, and DISTINCT keeps
  // an entry corrected twice from counting as two. The json_valid guard matters because
  // json_extract raises an error on malformed text, which would fail the whole query.
  auto st = TRY(conn.query(R"sql(
    SELECT DISTINCT e.id
    FROM time_entries e JOIN suggestions s ON s.entry_id = e.id
    WHERE e.deleted_at IS NULL AND e.status = 'approved' AND e.id != ?1
      AND (CASE ?2 WHEN 'project' THEN e.project_id ELSE e.category_id END) = ?3
      AND s.field = ?2 AND s.outcome IN ('changed', 'rejected')
      AND s.value_id IS NOT ?3
      AND (CASE WHEN json_valid(s.signals) THEN json_extract(s.signals, '$.dominant.kind') END) = ?4
      AND (CASE WHEN json_valid(s.signals) THEN json_extract(s.signals, '$.dominant.key') END) = ?5
    ORDER BY e.id
  )sql",
                           entry_id, field, value, kind, key));
  std::vector<std::string> ids;
  while (TRY(st.step())) ids.push_back(st.get<std::string>(0));
  return ids;
}

// Entries of any status whose value in the field is `value` and whose latest
// suggestion for the field, for the same dominant, the user corrected: the
// entries whose detail can show the offer.
db::Result<std::vector<std::string>> offering_entries(db::Connection& conn, std::string_view field,
                                                      std::string_view value, std::string_view kind,
                                                      std::string_view key) {
  // The SQL counterpart of the checks in suggest_rule_for_entry: the value_id and outcome line
  // repeats corrected(), so a differing value is enough even when no outcome is stored.
  auto st = TRY(conn.query(R"sql(
    SELECT DISTINCT e.id
    FROM time_entries e JOIN suggestions s ON s.entry_id = e.id
    WHERE e.deleted_at IS NULL
      AND (CASE ?1 WHEN 'project' THEN e.project_id ELSE e.category_id END) = ?2
      AND s.deleted_at IS NULL AND s.field = ?1
      AND s.created_at = (SELECT MAX(n.created_at) FROM suggestions n
                          WHERE n.entry_id = e.id AND n.field = ?1 AND n.deleted_at IS NULL)
      AND (s.value_id IS NOT ?2 OR s.outcome IN ('changed', 'rejected'))
      AND (CASE WHEN json_valid(s.signals) THEN json_extract(s.signals, '$.dominant.kind') END) = ?3
      AND (CASE WHEN json_valid(s.signals) THEN json_extract(s.signals, '$.dominant.key') END) = ?4
    ORDER BY e.id
  )sql",
                           field, value, kind, key));
  std::vector<std::string> ids;
  while (TRY(st.step())) ids.push_back(st.get<std::string>(0));
  return ids;
}

// Whether some entry's detail would show exactly this offer now.
db::Result<bool> offer_stands(db::Connection& conn, const RuleSuggestion& s) {
  if (!s.value_id) return false;
  if (TRY(rule_exists(conn, s.field, s.match_kind, s.pattern))) return false;
  const auto approved = TRY(approved_corrections(conn, "", s.field, *s.value_id, s.match_kind, s.pattern));
  const std::unordered_set<std::string> approved_set(approved.begin(), approved.end());
  for (const std::string& id : TRY(offering_entries(conn, s.field, *s.value_id, s.match_kind, s.pattern))) {
    // An entry must not back its own offer; suggest_rule_for_entry leaves it out by id, here it is
    // subtracted. With a, b and c approved, c has 3 - 1 = 2 others and 2 + 1 reaches the
    // threshold. With only a and b approved, a has 1 other and fails, but a pending entry has 2
    // and passes.
    const std::size_t others = approved.size() - (approved_set.contains(id) ? 1 : 0);
    if (others + 1 >= kMinCorrections) return true;
  }
  return false;
}

// The outcome decides only when the suggested value equals the current one, as after a change away
// and back. offering_entries states the same condition in SQL.
bool corrected(const Suggestion& s, const std::string& current) {
  return !s.value_id || *s.value_id != current || s.outcome == "rejected" || s.outcome == "changed";
}

}  // namespace

nlohmann::ordered_json RuleSuggestion::to_json() const {
  nlohmann::ordered_json j;
  j["field"] = field;
  j["matchKind"] = match_kind;
  j["pattern"] = pattern;
  j["label"] = label;
  if (value_id) j["valueId"] = *value_id;
  j["corrections"] = corrections;
  return j;
}

json::Result<RuleSuggestion> RuleSuggestion::from_value(const json::Value& v) {
  RuleSuggestion s;
  TRY(json::Record("struct RuleSuggestion")
          .required("field", s.field)
          .required("matchKind", s.match_kind)
          .required("pattern", s.pattern)
          .required("label", s.label)
          .defaulted("valueId", s.value_id)
          .required("corrections", s.corrections)
          .read(v));
  return s;
}

db::Result<std::optional<RuleSuggestion>> suggest_rule_for_entry(
    db::Connection& conn, std::string_view entry_id, const std::optional<std::string>& category_id,
    const std::optional<std::string>& project_id, const std::vector<Suggestion>& suggestions) {
  for (const Suggestion& s : suggestions) {
    const std::optional<std::string>* current = nullptr;
    if (s.field == "project")
      current = &project_id;
    else if (s.field == "category")
      current = &category_id;
    else
      continue;
    // Both dereferences further down, of the current value and of the dominant, rely on this test.
    if (!*current || !s.signals.dominant) continue;
    if (!corrected(s, **current)) continue;
    const Dominant& d = *s.signals.dominant;
    // Passes over this suggestion only; one for the other field can still give an offer.
    if (TRY(rule_exists(conn, s.field, d.kind, d.key))) continue;
    const auto others = TRY(approved_corrections(conn, entry_id, s.field, **current, d.kind, d.key));
    const auto n = static_cast<std::uint32_t>(others.size());
    // With two others, n + 1 is 3 and the offer carries corrections = 3; with one other it is 2
    // and the suggestion is skipped.
    if (n + 1 < kMinCorrections) continue;
    // The value offered is the entry's current one, which the user settled on, not the one that
    // was suggested.
    return RuleSuggestion{.field = s.field,
                          .match_kind = d.kind,
                          .pattern = d.key,
                          .label = d.label,
                          .value_id = **current,
                          .corrections = n + 1};
  }
  return std::nullopt;
}

db::Result<void> apply_rule_suggestion(db::Connection& conn, const RuleSuggestion& suggestion, bool accept,
                                       std::int64_t now) {
  // The code below and the SQL treat any field other than "project" as the category, so an unknown
  // name has to stop here. Both this check and the next apply to declined offers too.
  if (suggestion.field != "project" && suggestion.field != "category") {
    return std::unexpected(fmt::format("unknown suggestion field {}", suggestion.field));
  }
  if (suggestion.match_kind != "domain" && suggestion.match_kind != "app") {
    return std::unexpected(fmt::format("unsupported rule kind {}", suggestion.match_kind));
  }
  // Only an acceptance is checked against the stored corrections. A decline goes straight to the
  // insert, which writes a disabled rule.
  if (accept && !TRY(offer_stands(conn, suggestion)))
    return std::unexpected(std::string(kRuleSuggestionGone));
  // The value goes into exactly one of the two arguments, category first and project second; the
  // other stays empty, so the rule speaks for one field.
  const bool project = suggestion.field == "project";
  TRY(projects::insert_rule(
      conn, suggestion.match_kind, suggestion.pattern, project ? std::nullopt : suggestion.value_id,
      project ? suggestion.value_id : std::nullopt, accept, accept ? "suggested" : "dismissed", now));
  return {};
}

}  // namespace ai::store
