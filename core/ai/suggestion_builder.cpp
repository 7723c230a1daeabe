/*
 * Turns the evidence for one field into a scored suggestion. Each source that has something to say
 * becomes a weighted map of shares, and the maps are blended into one score per value. A rule vote
 * overrides the top of that blend, but the blend still supplies the alternatives. Signals are
 * worded last, because they depend on the value chosen. quick_vote takes the same path with two
 * sources and stops at the top value.
 */
#include "ai/suggestion_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ai::store {

namespace {

// Compared with the raw blend score, before calibration; a score of 0.004 would show as 0%.
constexpr double kMinAlternativeScore = 0.005;
constexpr std::size_t kMaxAlternatives = 8;

long percent(double share) { return std::lround(share * 100); }

// No value and an unknown id read differently: the first is a real answer, the second an id absent
// from the names.
std::string display_name(const ValueId& value, const DisplayNames& names) {
  if (!value) return "No project";
  auto it = names.find(*value);
  return it == names.end() ? "Unknown" : it->second;
}

// Rises in a straight line and stops at 1: 250 labelled examples give 0.5, 500 and 5000 both give
// 1.
double maturity(std::uint32_t labelled) {
  return std::min(static_cast<double>(labelled) / kMatureLabelledCount, 1.0);
}

struct Weights {
  double neighbours, personal, model, mentions;
};
Weights weights_for(std::uint32_t labelled) {
  const double m = maturity(labelled);
  return {0.2 + 0.15 * m, 0.1 + 0.25 * m, 0.7 - 0.4 * m, 0.25};
}

double share_in(const VoteMap& votes, const ValueId& value) {
  auto it = votes.find(value);
  return it == votes.end() ? 0.0 : it->second;
}

const char* origin_label(const std::string& origin) {
  if (origin == "hint") return "project hint";
  if (origin == "app") return "Apps default";
  return "rule";
}

// Kinds not listed, such as "app" and "domain", are shown as they are.
std::string kind_label(const std::string& match_kind) {
  if (match_kind == "url_prefix") return "url";
  if (match_kind == "title_regex" || match_kind == "title_contains") return "title";
  if (match_kind == "path_prefix") return "path";
  return match_kind;
}

// The outer optional is empty for an empty map; an inner empty value means "no project" won. The
// tie rule is needed because the map's iteration order is unspecified.
std::optional<ValueId> top_count(const CountMap& votes) {
  std::optional<ValueId> best;
  std::uint32_t best_count = 0;
  for (const auto& [value, count] : votes) {
    if (!best || count > best_count || (count == best_count && value < *best)) {
      best = value;
      best_count = count;
    }
  }
  return best;
}

}  // namespace

VoteMap neighbour_votes(const std::vector<NeighbourVote>& neighbours) {
  auto weight = [](float similarity) {
    // NaN is tested first because std::max would return it here, and one NaN would spoil the total
    // for all neighbours.
    return std::isnan(similarity) ? 0.0 : std::max<double>(similarity, 0.0);
  };
  double total = 0;
  for (const auto& [value, similarity] : neighbours) total += weight(similarity);
  VoteMap votes;
  for (const auto& [value, similarity] : neighbours) votes[value] += weight(similarity) / (1.0 + total);
  return votes;
}

// Divides by the weight of all maps, including those that lack the value. With c1 at 0.5 under
// weight 0.2 and c2 at 0.5 under weight 0.1, c1 scores 0.1 / 0.3 = 0.33.
VoteMap blend_votes(const std::vector<WeightedVotes>& maps) {
  VoteMap blend;
  double total_weight = 0;
  for (const auto& m : maps) total_weight += m.weight;
  if (maps.empty()) return blend;
  for (const auto& m : maps)
    for (const auto& [value, share] : *m.votes) blend[value] += m.weight * share;
  for (auto& [value, score] : blend) score /= total_weight;
  return blend;
}

// Takes the first value whatever its score, so a map holding just zeros still has a top value.
std::optional<ValueId> top_value(const VoteMap& votes) {
  std::optional<ValueId> best;
  double best_score = 0;
  for (const auto& [value, score] : votes) {
    if (!best || score > best_score || (score == best_score && value < *best)) {
      best = value;
      best_score = score;
    }
  }
  return best;
}

std::optional<ScoredSuggestion> build_suggestions(const SuggestionEvidence& ev, const DisplayNames& names) {
  const Weights w = weights_for(ev.labelled_count);
  const VoteMap neighbours = neighbour_votes(ev.neighbours);
  VoteMap model_shares;
  // Holds pointers to the vote maps, so neighbours and model_shares are declared earlier and must
  // stay alive until the tier is worked out. A source without evidence is not added; its weight
  // would otherwise lower every score.
  std::vector<WeightedVotes> maps;
  if (!ev.neighbours.empty()) maps.push_back({w.neighbours, &neighbours, false});
  if (ev.personal && !ev.personal->empty()) maps.push_back({w.personal, &*ev.personal, false});
  // The tries are the divisor, so zero tries must not get in. Two votes in three tries give a
  // share of 0.67.
  if (ev.model_votes && ev.model_tries > 0) {
    for (const auto& [value, count] : *ev.model_votes)
      model_shares[value] = static_cast<double>(count) / static_cast<double>(ev.model_tries);
    maps.push_back({w.model, &model_shares, true});
  }
  if (!ev.title_mentions.empty()) maps.push_back({w.mentions, &ev.title_mentions, false});

  VoteMap blend = blend_votes(maps);
  // "No project" is an answer for the project field alone. It is removed after blending, so the
  // other scores are not scaled up to fill its share.
  if (!ev.empty_allowed) blend.erase(std::nullopt);

  ScoredSuggestion s;
  if (ev.rule_vote) {
    s.value_id = ev.empty_allowed ? ev.rule_vote->rule.project_id : ev.rule_vote->rule.category_id;
    s.raw_confidence = 1.0;
    s.confidence = 1.0;
    s.engine = "rules";
    s.tier = "rule";
  } else {
    auto top = top_value(blend);
    if (!top) return std::nullopt;
    s.value_id = *top;
    s.raw_confidence = blend[*top];
    s.confidence = calibration::calibrated_or_capped(ev.calibration, s.raw_confidence);
    // Follows the presence of model votes, even when zero tries kept them out of the blend.
    s.engine = ev.model_votes ? "full" : "fallback";
    // Compares what the language model and the other sources each added to the chosen value; equal
    // parts give "personal".
    double model_part = 0, other_part = 0;
    for (const auto& m : maps)
      (m.from_model ? model_part : other_part) += m.weight * share_in(*m.votes, s.value_id);
    s.tier = model_part > other_part ? "model" : "personal";
  }

  // Runs for a rule's value as well, so what the other sources preferred stays on offer.
  for (const auto& [value, score] : blend) {
    if (value == s.value_id || score < kMinAlternativeScore) continue;
    s.alternatives.push_back({value, calibration::calibrated_or_capped(ev.calibration, score)});
  }
  // The map has no fixed order; sorting with an id tie-break before the cut makes the surviving
  // eight predictable.
  std::sort(s.alternatives.begin(), s.alternatives.end(), [](const Alternative& a, const Alternative& b) {
    if (a.confidence != b.confidence) return a.confidence > b.confidence;
    return a.value_id < b.value_id;
  });
  if (s.alternatives.size() > kMaxAlternatives) s.alternatives.resize(kMaxAlternatives);

  if (!ev.empty_allowed && ev.dominant)
    s.signals.push_back({"dominant", fmt::format("{}% of this block was in {}", percent(ev.dominant->share),
                                                 ev.dominant->label)});
  if (ev.rule_vote) {
    const auto& rule = ev.rule_vote->rule;
    const std::string what =
        fmt::format("{}: {} {}", origin_label(rule.origin), kind_label(rule.match_kind), rule.pattern);
    s.signals.push_back(
        {"rule", fmt::format("{} covers {}% of the block", what, percent(ev.rule_vote->share))});
    // A rule decides alone, so the sources below give no reasons for it.
    return s;
  }
  const std::string name = display_name(s.value_id, names);
  if (double mention = share_in(ev.title_mentions, s.value_id); mention > 0)
    s.signals.push_back(
        {"mention", fmt::format("titles mention {} ({}% of the time)", name, percent(mention))});
  if (!ev.neighbours.empty()) {
    // Counts neighbours by value and ignores similarity, so one that weighed 0 is counted too.
    const auto k = std::count_if(ev.neighbours.begin(), ev.neighbours.end(),
                                 [&](const NeighbourVote& n) { return n.first == s.value_id; });
    if (k >= 1) {
      const std::string tail =
          !s.value_id && ev.empty_allowed ? std::string("had no project") : fmt::format("were {}", name);
      s.signals.push_back(
          {"knn", fmt::format("{} of your {} most similar entries {}", k, ev.neighbours.size(), tail)});
    }
  }
  if (ev.personal && !ev.personal->empty()) {
    // Speaks up just when the personal model's own first choice is the suggested value, not when
    // it merely gave it some share.
    if (auto own = top_value(*ev.personal); own && *own == s.value_id)
      s.signals.push_back({"personal", fmt::format("your personal model agrees ({}%)",
                                                   percent(share_in(*ev.personal, s.value_id)))});
  }
  if (ev.model_votes && ev.model_tries > 0) {
    const std::uint32_t t = ev.model_tries;
    auto it = ev.model_votes->find(s.value_id);
    const std::uint32_t v = it == ev.model_votes->end() ? 0 : it->second;
    if (t == 1 && v == 1) {
      s.signals.push_back({"llm", "the on-device model agrees"});
    } else if (v == t) {
      s.signals.push_back({"llm", fmt::format("the on-device model agrees ({} of {} tries)", v, v)});
    } else if (v > 0 && v < t) {
      s.signals.push_back({"llm", fmt::format("the on-device model picked it in {} of {} tries", v, t)});
    } else if (v == 0) {
      // The model never picked the suggested value, so the text names its most frequent pick
      // instead.
      if (auto picked = top_count(*ev.model_votes))
        s.signals.push_back(
            {"llm", fmt::format("the on-device model suggested {}", display_name(*picked, names))});
    }
  }
  return s;
}

// An empty result means there was no evidence, while a result holding an empty value means "no
// project" won. nv must outlive maps, which points to it.
std::optional<ValueId> quick_vote(const std::vector<NeighbourVote>& neighbours,
                                  const std::optional<VoteMap>& personal, std::uint32_t labelled_count) {
  const Weights w = weights_for(labelled_count);
  const VoteMap nv = neighbour_votes(neighbours);
  std::vector<WeightedVotes> maps;
  if (!neighbours.empty()) maps.push_back({w.neighbours, &nv, false});
  if (personal && !personal->empty()) maps.push_back({w.personal, &*personal, false});
  return top_value(blend_votes(maps));
}

}  // namespace ai::store
