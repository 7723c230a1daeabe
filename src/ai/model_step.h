// The on-device language model's step of a classification: the catalog
// choices it may pick from (narrowed by neighbour evidence when long), the
// labelled examples it is shown, the "classify" request and its reading into
// vote counts, and merging the votes of two calls. Worker thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai/embeddings.h"
#include "ai/sidecar/sidecar_client.h"
#include "ai/suggestion_builder.h"
#include "util/sqlite.h"

namespace ai::worker {

struct Choice {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> hint;
};

// Runs the query (id, name, description, hint) on the connection.
db::Result<std::vector<Choice>> load_choices(db::Connection& conn, std::string_view sql);

// All choices while at most `limit`; otherwise the 8 with the highest summed
// neighbour weight, ties in list order.
std::vector<const Choice*> pick_choices(const std::vector<Choice>& choices, std::size_t limit,
                                        const std::vector<store::NeighbourVote>& neighbours);

struct ModelRequest {
  std::string features;
  std::vector<const Choice*> categories;
  std::optional<std::vector<const Choice*>> projects;
  std::vector<const store::KnnExample*> first_examples;
  std::vector<const store::KnnExample*> second_examples;
  std::size_t example_limit = 4;
  const std::vector<Choice>* all_categories = nullptr;
  const std::vector<Choice>* all_projects = nullptr;
  bool suggest_projects = false;
  std::string custom_instructions;
};

struct ModelVotes {
  store::CountMap votes;
  std::uint32_t tries = 0;
};

struct ModelClassification {
  ModelVotes category;
  ModelVotes project;
  std::optional<std::string> description;
};

// The "classify" parameters of the request.
json::Value classify_params(const ModelRequest& request, std::uint32_t samples, bool with_temperature);

// One "classify" call; the sidecar must be running.
util::Result<ModelClassification, std::string> classify_block(sidecar::SidecarClient& client,
                                                              const ModelRequest& request,
                                                              std::uint32_t samples, bool with_temperature);

void merge_model_votes(ModelVotes& into, const ModelVotes& from);

// The model's pick: the value with the most votes, the smallest value on a
// tie (the absent value first); none without votes.
std::optional<store::ValueId> model_pick(const store::CountMap& votes);

// Whether the model's pick and the quick pick of neighbours and personal
// model fail to agree, counting a missing pick on either side as disagreement.
bool model_disagrees(const std::optional<store::ValueId>& quick, const store::CountMap& votes);

}  // namespace ai::worker
