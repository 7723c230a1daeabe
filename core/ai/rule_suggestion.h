// Rule suggestions: after repeated corrections of an entry's category or
// project for time spent mostly in one app or on one site, the offer to turn
// that habit into a matching rule, and the rule written for the user's
// answer. Functions of the caller's connection, which the caller holds
// locked; no state of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/suggestions.h"
#include "util/json_decode.h"
#include "util/sqlite.h"

namespace ai::store {

// Set when a decided offer no longer stands on the stored corrections.
inline constexpr const char* kRuleSuggestionGone = "This rule suggestion no longer applies.";

struct RuleSuggestion {
  std::string field;       // "category" or "project"
  std::string match_kind;  // the dominant's kind: "app" or "domain"
  std::string pattern;     // the dominant's key
  std::string label;       // the dominant's label, for showing the offer
  std::optional<std::string> value_id;
  std::uint32_t corrections = 0;  // corrected entries behind the offer, this one included

  bool operator==(const RuleSuggestion&) const = default;

  // {"field","matchKind","pattern","label","valueId" (left out when none),"corrections"}.
  nlohmann::ordered_json to_json() const;
  // Keys in any order; valueId optional, the others required.
  static json::Result<RuleSuggestion> from_value(const json::Value& v);
};

// The first offer the entry's latest suggestions (category first) support:
// the user corrected the suggested value, the block had a dominant app or
// site, no rule for that app or site and field exists (enabled or not), and
// at least two other approved entries with the same final value show the same
// correction for the same dominant.
db::Result<std::optional<RuleSuggestion>> suggest_rule_for_entry(
    db::Connection& conn, std::string_view entry_id, const std::optional<std::string>& category_id,
    const std::optional<std::string>& project_id, const std::vector<Suggestion>& suggestions);

// Writes the rule for the user's answer: enabled with origin "suggested", or
// disabled with origin "dismissed". An accepted offer is first checked
// against the stored suggestions, since the caller sends it back: the rule is
// enabled only when no rule covers that app or site and field yet and the
// stored corrections still support exactly that kind, key and value.
db::Result<void> apply_rule_suggestion(db::Connection& conn, const RuleSuggestion& suggestion, bool accept,
                                       std::int64_t now);

}  // namespace ai::store
