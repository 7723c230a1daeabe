#include "ai/model_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <map>

#include "activity/column_read.h"
#include "util/try.h"

namespace ai::worker {

namespace column = activity::column;

db::Result<std::vector<Choice>> load_choices(db::Connection& conn, std::string_view sql) {
  auto st = TRY(conn.query(sql));
  std::vector<Choice> out;
  while (TRY(st.step())) {
    Choice c;
    c.id = TRY(column::raw_text(st, 0));
    c.name = TRY(column::raw_text(st, 1));
    c.description = TRY(column::optional_raw_text(st, 2));
    c.hint = TRY(column::optional_raw_text(st, 3));
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<const Choice*> pick_choices(const std::vector<Choice>& choices, std::size_t limit,
                                        const std::vector<store::NeighbourVote>& neighbours) {
  std::vector<const Choice*> out;
  for (const auto& c : choices) out.push_back(&c);
  if (choices.size() <= limit) return out;
  std::vector<float> scores(choices.size(), 0.0f);
  for (std::size_t i = 0; i < choices.size(); ++i)
    for (const auto& [value, weight] : neighbours)
      if (value && *value == choices[i].id) scores[i] += weight;
  std::vector<std::size_t> order(choices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::strong_order(scores[a], scores[b]) == std::strong_ordering::greater;
  });
  out.clear();
  for (std::size_t i = 0; i < order.size() && i < 8; ++i) out.push_back(&choices[order[i]]);
  return out;
}

namespace {

json::SortedValue choice_json(const Choice& c) {
  json::SortedValue o = json::SortedValue::object();
  o["id"] = c.id;
  o["name"] = c.name;
  o["description"] = c.description ? json::SortedValue(*c.description) : json::SortedValue(nullptr);
  o["hint"] = c.hint ? json::SortedValue(*c.hint) : json::SortedValue(nullptr);
  return o;
}

const Choice* find_choice(const std::vector<Choice>* list, const std::optional<std::string>& id) {
  if (list == nullptr || !id) return nullptr;
  for (const auto& c : *list)
    if (c.id == *id) return &c;
  return nullptr;
}

// The votes of one field: labels to counts, "none" the absent value.
json::Result<store::CountMap> read_votes(const json::Value& v) {
  store::CountMap out;
  if (v.is_null()) return out;
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "a map"));
  for (const auto& [label, count] : v.items())
    out[store::parse_label(label)] = TRY(json::decode<std::uint32_t>(count));
  return out;
}

}  // namespace

json::Value classify_params(const ModelRequest& r, std::uint32_t samples, bool with_temperature) {
  json::SortedValue p = json::SortedValue::object();
  json::SortedValue categories = json::SortedValue::array();
  for (const Choice* c : r.categories) categories.push_back(choice_json(*c));
  p["categories"] = std::move(categories);
  p["customInstructions"] = r.custom_instructions;
  json::SortedValue examples = json::SortedValue::array();
  std::size_t taken = 0;
  for (const auto* list : {&r.first_examples, &r.second_examples}) {
    for (const store::KnnExample* ex : *list) {
      if (taken >= r.example_limit) break;
      const Choice* category = find_choice(r.all_categories, ex->category_id);
      if (category == nullptr) continue;
      const Choice* project = r.suggest_projects ? find_choice(r.all_projects, ex->project_id) : nullptr;
      json::SortedValue e = json::SortedValue::object();
      e["features"] = ex->features;
      e["category"] = category->name;
      e["project"] = project ? json::SortedValue(project->name) : json::SortedValue(nullptr);
      examples.push_back(std::move(e));
      ++taken;
    }
  }
  p["examples"] = std::move(examples);
  p["features"] = r.features;
  if (r.projects) {
    json::SortedValue projects = json::SortedValue::array();
    for (const Choice* c : *r.projects) projects.push_back(choice_json(*c));
    p["projects"] = std::move(projects);
  }
  p["samples"] = samples;
  if (with_temperature) p["temperature"] = 0.9;
  return json::ordered(p);
}

util::Result<ModelClassification, std::string> classify_block(sidecar::SidecarClient& client,
                                                              const ModelRequest& request,
                                                              std::uint32_t samples, bool with_temperature) {
  TRY(client.ensure_running());
  auto reply = TRY(client.call("classify", classify_params(request, samples, with_temperature),
                               sidecar::kClassifyTimeout));
  json::Value category_votes, project_votes;
  std::optional<std::string> description;
  std::uint32_t tries = 0;
  auto read = [&]() -> json::Result<ModelClassification> {
    TRY(json::Record("struct Classified")
            .required("categoryVotes", category_votes)
            .defaulted("projectVotes", project_votes)
            .defaulted("description", description)
            .required("samples", tries)
            .read(reply));
    if (category_votes.is_null()) return std::unexpected(json::invalid_type(category_votes, "a map"));
    ModelClassification m;
    m.category = {TRY(read_votes(category_votes)), tries};
    m.project = {TRY(read_votes(project_votes)), tries};
    if (description && !description->empty()) m.description = description;
    return m;
  }();
  if (!read) return std::unexpected(fmt::format("bad {} reply: {}", "classify", read.error()));
  return std::move(*read);
}

void merge_model_votes(ModelVotes& into, const ModelVotes& from) {
  for (const auto& [value, count] : from.votes) into.votes[value] += count;
  into.tries += from.tries;
}

std::optional<store::ValueId> model_pick(const store::CountMap& votes) {
  std::optional<store::ValueId> best;
  std::uint32_t best_count = 0;
  for (const auto& [value, count] : votes)
    if (!best || count > best_count || (count == best_count && value < *best)) {
      best = value;
      best_count = count;
    }
  return best;
}

bool model_disagrees(const std::optional<store::ValueId>& quick, const store::CountMap& votes) {
  const auto pick = model_pick(votes);
  return !quick || !pick || *quick != *pick;
}

}  // namespace ai::worker
