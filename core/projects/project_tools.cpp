/*
 * Turns hint text into rules that exist only for one call, measures them against recent segments,
 * and writes project data as JSON. The preview takes its lines from derive_hint_rules and its
 * activity from segments_since, tests every rule against every segment with match_rule, and hands
 * back sums that serialize_hint_preview can write. The writers share one convention: ordered_json
 * keeps insertion order, so the order of the assignments is the order of the keys in the reply.
 */
#include "projects/project_tools.h"

#include <algorithm>
#include <limits>

#include "util/json_reader.h"
#include "util/try.h"

namespace projects {

std::int64_t instant_from_unsigned(std::uint64_t ms) {
  // The limit is compared while both sides are unsigned. Casting first would turn 2^63 into a
  // negative instant, far in the past instead of far ahead.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(ms > kMax ? kMax : ms);
}

db::Result<HintPreview> preview_project_hints(db::Connection& conn, std::string_view hints,
                                              std::int64_t since) {
  HintPreview preview;
  // Runs parallel to preview.hints: a line without a rule gets an empty slot, so index i means the
  // same line in both vectors.
  std::vector<std::optional<Rule>> rules;
  for (HintRule& h : derive_hint_rules(hints)) {
    if (h.match_kind)
      rules.push_back(Rule{.id = {},
                           .match_kind = *h.match_kind,
                           .pattern = *h.pattern,
                           .category_id = {},
                           .project_id = {},
                           .priority = 0,
                           .origin = "hint"});
    else
      rules.push_back(std::nullopt);
    // The rule above has copied the kind and pattern by now; moving them out of h any earlier
    // would leave that rule with emptied strings.
    preview.hints.push_back(HintMatch{std::move(h.hint), std::move(h.match_kind), std::move(h.pattern), 0});
  }
  const bool any_rule = std::any_of(rules.begin(), rules.end(), [](const auto& r) { return r.has_value(); });
  if (!any_rule) return preview;

  for (const activity::Segment& s : TRY(segments_since(conn, since))) {
    // An open segment, or one that ends before it starts, counts as 0 ms. Without the order check
    // a negative difference would wrap to a huge unsigned number.
    const std::uint64_t ms = s.ended_at && *s.ended_at >= s.started_at
                                 ? static_cast<std::uint64_t>(*s.ended_at - s.started_at)
                                 : 0;
    bool matched = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      // There is no early exit, because each matching line gets the full time. Ten minutes matched
      // by two lines add 600000 to both lines but 600000 only once to total_ms.
      if (rules[i] && match_rule(*rules[i], s)) {
        preview.hints[i].matched_ms += ms;
        matched = true;
      }
    }
    if (matched) preview.total_ms += ms;
  }
  return preview;
}

}  // namespace projects

namespace commands {
namespace {

using json::or_null;

}  // namespace

nlohmann::ordered_json serialize_project_stats(const std::vector<projects::ProjectStats>& stats) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& s : stats) {
    nlohmann::ordered_json j;
    j["projectId"] = s.project_id;
    j["entries"] = s.entries;
    j["totalMs"] = s.total_ms;
    j["rangeMs"] = s.range_ms;
    j["monthMs"] = s.month_ms;
    j["billableMs"] = s.billable_ms;
    j["billableMonthMs"] = s.billable_month_ms;
    j["unbilledMs"] = s.unbilled_ms;
    j["unbilledEntries"] = s.unbilled_entries;
    j["lastActivity"] = or_null(s.last_activity);
    out.push_back(std::move(j));
  }
  return out;
}

nlohmann::ordered_json serialize_project_rules(const std::vector<projects::ProjectRule>& rules) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& r : rules) {
    nlohmann::ordered_json j;
    j["id"] = r.id;
    j["matchKind"] = r.match_kind;
    j["pattern"] = r.pattern;
    j["origin"] = r.origin;
    out.push_back(std::move(j));
  }
  return out;
}

nlohmann::ordered_json serialize_hint_preview(const projects::HintPreview& preview) {
  auto hints = nlohmann::ordered_json::array();
  for (const auto& h : preview.hints) {
    nlohmann::ordered_json j;
    j["hint"] = h.hint;
    // A line that made no rule still carries both keys, written as null.
    j["matchKind"] = or_null(h.match_kind);
    j["pattern"] = or_null(h.pattern);
    j["matchedMs"] = h.matched_ms;
    hints.push_back(std::move(j));
  }
  nlohmann::ordered_json out;
  out["hints"] = std::move(hints);
  out["totalMs"] = preview.total_ms;
  return out;
}

nlohmann::ordered_json serialize_candidates(const std::vector<projects::ProjectCandidate>& candidates) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& c : candidates) {
    nlohmann::ordered_json j;
    j["key"] = c.key;
    j["name"] = c.name;
    j["ms"] = c.ms;
    j["evidence"] = c.evidence;
    out.push_back(std::move(j));
  }
  return out;
}

nlohmann::ordered_json serialize_csv_import(const projects::CsvImportReport& report) {
  nlohmann::ordered_json out;
  out["created"] = report.created;
  out["clientsCreated"] = report.clients_created;
  out["skipped"] = report.skipped;
  return out;
}

}  // namespace commands
