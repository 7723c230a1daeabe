// The suggestion builder: weighs the votes of rules, nearest approved
// entries, the personal model, the on-device language model and title
// mentions into one suggested value per field with a raw score, calibrated
// confidence, engine, tier, reasons and alternatives. Pure; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai/calibration.h"
#include "ai/rule_votes.h"
#include "ai/suggestions.h"

namespace ai::store {

// A value id, or none ("no project"). Ordered: none first, then ids by bytes.
using ValueId = std::optional<std::string>;

struct ValueIdHash {
  std::size_t operator()(const ValueId& v) const {
    return v ? std::hash<std::string>{}(*v) : 0x9e3779b97f4a7c15ULL;
  }
};

using VoteMap = std::unordered_map<ValueId, double, ValueIdHash>;
using CountMap = std::unordered_map<ValueId, std::uint32_t, ValueIdHash>;
using NeighbourVote = std::pair<ValueId, float>;

// Labelled examples from which the weights no longer change: past this many
// the neighbours and the personal model count fully.
inline constexpr std::uint32_t kMatureLabelledCount = 500;

struct SuggestionEvidence {
  std::vector<NeighbourVote> neighbours;
  VoteMap title_mentions;
  std::optional<RuleVote> rule_vote;
  std::optional<VoteMap> personal;
  std::optional<CountMap> model_votes;
  std::uint32_t model_tries = 0;
  std::optional<calibration::Calibrator> calibration;
  std::optional<Dominant> dominant;
  std::uint32_t labelled_count = 0;
  bool empty_allowed = false;  // on for the project field
};

using DisplayNames = std::unordered_map<std::string, std::string>;

// Per value: the sum of its neighbours' non-negative similarities over
// 1 + the sum over all neighbours.
VoteMap neighbour_votes(const std::vector<NeighbourVote>& neighbours);

struct WeightedVotes {
  double weight = 0;
  const VoteMap* votes = nullptr;
  bool from_model = false;
};
// The weighted mean of the maps' shares per value; empty with no map.
VoteMap blend_votes(const std::vector<WeightedVotes>& maps);

// The value of the highest score, ties to the smaller value.
std::optional<ValueId> top_value(const VoteMap& votes);

// The field's suggestion; none without a rule vote and without any vote.
std::optional<ScoredSuggestion> build_suggestions(const SuggestionEvidence& evidence,
                                                  const DisplayNames& names);

// The blend of neighbour and personal votes alone, and its top value.
std::optional<ValueId> quick_vote(const std::vector<NeighbourVote>& neighbours,
                                  const std::optional<VoteMap>& personal, std::uint32_t labelled_count);

}  // namespace ai::store
