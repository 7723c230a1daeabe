/*
 * Decides which category or project the rules give a stretch of recorded segments.
 * load_classification_rules gathers the enabled rules and adds the default category and project of
 * each app or site in the form of rules, so that one matcher handles both. rule_vote then gives
 * each segment's time to its best matching rule, adds the time up per value, and returns a vote
 * only if the leading value covers enough of the total. The order of the rule list matters,
 * because a later rule wins a tie.
 */
#include "ai/rule_votes.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "activity/column_read.h"
#include "projects/rules.h"
#include "util/try.h"

namespace ai::store {

namespace column = activity::column;

db::Result<std::vector<projects::Rule>> load_classification_rules(db::Connection& conn) {
  std::vector<projects::Rule> rules;
  // The LEFT JOIN keeps rules without a project. A rule whose project is missing, deleted or not
  // active drops out whole, including any category it sets.
  auto stored = TRY(conn.query(R"sql(
    SELECT r.id, r.match_kind, r.pattern, r.category_id, r.project_id, r.priority, r.origin
    FROM rules r LEFT JOIN projects p ON p.id = r.project_id
    WHERE r.deleted_at IS NULL AND r.enabled = 1
      AND (r.project_id IS NULL OR (p.id IS NOT NULL AND p.deleted_at IS NULL AND p.status = 'active')))sql"));
  while (TRY(stored.step())) {
    projects::Rule r;
    r.id = TRY(column::raw_text(stored, 0));
    r.match_kind = TRY(column::raw_text(stored, 1));
    r.pattern = TRY(column::raw_text(stored, 2));
    r.category_id = TRY(column::optional_raw_text(stored, 3));
    r.project_id = TRY(column::optional_raw_text(stored, 4));
    r.priority = TRY(column::integer(stored, 5));
    r.origin = TRY(column::raw_text(stored, 6));
    rules.push_back(std::move(r));
  }
  auto apps = TRY(conn.query(R"sql(
    SELECT id, kind, identifier, default_category_id, default_project_id FROM apps
    WHERE deleted_at IS NULL AND excluded = 0
      AND (default_category_id IS NOT NULL OR default_project_id IS NOT NULL))sql"));
  while (TRY(apps.step())) {
    projects::Rule r;
    // The prefix sets these ids apart from those of the rules table.
    r.id = fmt::format("app:{}", TRY(column::raw_text(apps, 0)));
    r.match_kind = TRY(column::raw_text(apps, 1)) == "site" ? "domain" : "app";
    r.pattern = TRY(column::raw_text(apps, 2));
    r.category_id = TRY(column::optional_raw_text(apps, 3));
    r.project_id = TRY(column::optional_raw_text(apps, 4));
    // Ranks a default below a stored rule of priority 0 with the same specificity. Specificity is
    // compared first, so a site default (2) still beats a stored app rule (1).
    r.priority = -1;
    r.origin = "app";
    rules.push_back(std::move(r));
  }
  return rules;
}

namespace {

int specificity(const std::string& match_kind) {
  if (match_kind == "url_prefix" || match_kind == "path_prefix") return 4;
  if (match_kind == "title_regex" || match_kind == "title_contains") return 3;
  if (match_kind == "domain") return 2;
  return 1;
}

// Returns a reference into the rule, which must outlive its use.
const std::optional<std::string>& value_of(const projects::Rule& rule, VoteField field) {
  return field == VoteField::Category ? rule.category_id : rule.project_id;
}

}  // namespace

std::optional<RuleVote> rule_vote(const std::vector<projects::Rule>& rules,
                                  const std::vector<activity::Segment>& segments, VoteField field) {
  std::vector<const projects::Rule*> kept;
  for (const auto& r : rules)
    if (value_of(r, field)) kept.push_back(&r);
  if (kept.empty()) return std::nullopt;

  // Time per value picks the winner; time per rule then tells which rule to name for it.
  struct ValueTime {
    std::int64_t total = 0;
    std::unordered_map<const projects::Rule*, std::int64_t> per_rule;
  };
  std::unordered_map<std::string, ValueTime> per_value;
  std::int64_t total = 0;
  for (const auto& seg : segments) {
    if (seg.kind == activity::kKindBreak) continue;
    // A segment without an end counts as zero, and so does one that ends before it starts.
    const std::int64_t time = seg.ended_at ? std::max<std::int64_t>(*seg.ended_at - seg.started_at, 0) : 0;
    // Time no rule matches is counted as well and lowers the share: 60 for one value, 20 for
    // another and 20 unmatched give 0.6, not 0.75.
    total += time;
    // Specificity outranks priority: a url_prefix rule of priority 0 beats a domain rule of
    // priority 10.
    const projects::Rule* best = nullptr;
    for (const projects::Rule* r : kept) {
      if (!projects::match_rule(*r, seg)) continue;
      // Later rules win ties, so compare with >=.
      if (best == nullptr || std::pair(specificity(r->match_kind), r->priority) >=
                                 std::pair(specificity(best->match_kind), best->priority))
        best = r;
    }
    if (best == nullptr) continue;
    ValueTime& v = per_value[*value_of(*best, field)];
    v.total += time;
    v.per_rule[best] += time;
  }
  // Also keeps the division below from dividing by zero.
  if (total == 0) return std::nullopt;
  const auto top = std::max_element(per_value.begin(), per_value.end(), [](const auto& a, const auto& b) {
    return a.second.total < b.second.total;
  });
  // Time was recorded, but no segment matched a rule.
  if (top == per_value.end()) return std::nullopt;
  const double share = static_cast<double>(top->second.total) / static_cast<double>(total);
  if (share < kMinRuleShare) return std::nullopt;
  // Several rules may have led to the same value; the one with the most time is named. per_rule
  // has an entry here, since it is filled together with the value's total.
  const auto winner = std::max_element(top->second.per_rule.begin(), top->second.per_rule.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return RuleVote{*winner->first, share};
}

}  // namespace ai::store
