// The classify job: gathers every piece of evidence for one entry, builds its
// category and project suggestions, and stores them with auto-approval.

#include <fmt/format.h>

#include <algorithm>

#include "activity/clock.h"
#include "ai/calibration.h"
#include "ai/embeddings.h"
#include "ai/model_artifacts.h"
#include "ai/model_step.h"
#include "ai/rule_votes.h"
#include "ai/title_mentions.h"
#include "ai/worker.h"
#include "ai/worker_steps.h"
#include "util/try.h"
#include "util/uuid.h"

namespace ai::worker {

namespace {

constexpr std::int64_t kLookBackMs = 2'592'000'000;  // 30 days
constexpr double kFillConfidence = 0.6;

constexpr const char* kCategoryChoices = R"sql(
  SELECT id, name, description, ai_prompt FROM categories
  WHERE deleted_at IS NULL AND archived = 0 ORDER BY sort, name)sql";
constexpr const char* kProjectChoices = R"sql(
  SELECT id, name, description, ai_hints FROM projects
  WHERE deleted_at IS NULL AND status = 'active' ORDER BY name)sql";

// The category, start and end of the latest other categorised entry that
// ended between 15 minutes before and 1 minute after `start`.
std::optional<features::PreviousEntry> previous_entry(db::Connection& conn,
                                                      const activity::TimeEntry& entry) {
  auto st =
      conn.query(R"sql(
    SELECT c.name, e.started_at, e.ended_at FROM time_entries e JOIN categories c ON c.id = e.category_id
    WHERE e.deleted_at IS NULL AND e.id != ?1 AND e.ended_at BETWEEN ?2 AND ?3
    ORDER BY e.ended_at DESC LIMIT 1)sql",
                 entry.id, std::max<std::int64_t>(entry.started_at - 900'000, 0), entry.started_at + 60'000);
  if (!st) return std::nullopt;
  auto row = st->step();
  if (!row || !*row || st->is_null(0)) return std::nullopt;
  return features::PreviousEntry{st->get_text(0), st->get_int64(1), st->get_int64(2)};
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

std::string artifact_id(db::Connection& conn, std::string_view kind) {
  auto a = store::active_model_artifact(conn, kind);
  return a && *a ? (*a)->id : std::string("none");
}

}  // namespace

util::Result<void, std::string> AiWorker::classify_job(const std::string& entry_id) {
  auto loaded = TRY(load_entry(entry_id));
  if (!loaded || loaded->deleted_at || loaded->status == "approved") return {};
  const activity::TimeEntry& entry = *loaded;
  const settings::Settings settings = host_.state.settings();
  const std::int64_t since = std::max<std::int64_t>(now_ms() - kLookBackMs, 0);

  const auto segments = TRY(load_block_segments(entry));
  const auto categories = TRY(load_choices(conn_, kCategoryChoices));
  const auto projects = TRY(load_choices(conn_, kProjectChoices));
  if (categories.empty()) return std::unexpected(std::string("there are no categories to suggest"));
  const bool suggest_projects =
      !projects.empty() && settings.aiSuggest == settings::AiSuggest::CategoryProject;

  const auto block =
      features::block_features(entry.started_at, entry.ended_at, segments, previous_entry(conn_, entry));

  const auto rules = TRY(store::load_classification_rules(conn_));
  const auto category_rule = store::rule_vote(rules, segments, store::VoteField::Category);
  const auto project_rule =
      suggest_projects ? store::rule_vote(rules, segments, store::VoteField::Project) : std::nullopt;

  const auto caps = embedding_engine();
  std::optional<std::vector<float>> vector;
  if (auto embedded = embed_block(entry_id, block, caps); !embedded)
    print_line(fmt::format("ai worker: embedding failed: {}", embedded.error()));
  else
    vector = std::move(*embedded);

  const auto examples = TRY(store::load_knn_examples(conn_, since, entry_id));
  const auto neighbours =
      vector ? store::nearest_neighbours(*vector, examples) : std::vector<store::NeighbourMatch>{};
  std::vector<store::NeighbourVote> category_votes, project_votes;
  for (const auto& n : neighbours) {
    if (n.example->category_id) category_votes.emplace_back(n.example->category_id, n.similarity);
    project_votes.emplace_back(n.example->project_id, n.similarity);
  }

  std::optional<store::VoteMap> category_personal, project_personal;
  if (caps) {
    category_personal = personal_predict(store::kKindCategory, block.apps);
    if (suggest_projects) project_personal = personal_predict(store::kKindProject, block.apps);
  }

  const std::uint32_t labelled = TRY(store::count_labelled_embeddings(conn_, store::kMatureLabelledCount));
  const auto curve = TRY(store::load_calibrator(conn_));
  const auto category_quick = store::quick_vote(category_votes, category_personal, labelled);
  const auto project_quick = store::quick_vote(project_votes, project_personal, labelled);

  std::optional<ModelClassification> model;
  if (caps && caps->llm == "available") {
    ModelRequest request;
    request.features = block.text;
    request.categories = pick_choices(categories, 16, category_votes);
    if (suggest_projects) request.projects = pick_choices(projects, 15, project_votes);
    for (const auto& n : neighbours)
      (n.example->corrected ? request.first_examples : request.second_examples).push_back(n.example);
    request.all_categories = &categories;
    request.all_projects = &projects;
    request.suggest_projects = suggest_projects;
    request.custom_instructions = settings.aiCustomPrompt;
    auto first = classify_block(sidecar_, request, 1, false);
    publish_busy(host_.runtime.busy.load());
    if (!first) {
      print_line(fmt::format("ai worker: foundation model failed: {}", first.error()));
      set_last_error(first.error());
    } else {
      auto differs = [](const std::optional<store::ValueId>& quick, const store::CountMap& votes) {
        const auto pick = model_pick(votes);
        return !quick || !pick || *quick != *pick;
      };
      const bool extra = (!category_rule && differs(category_quick, first->category.votes)) ||
                         (suggest_projects && !project_rule && differs(project_quick, first->project.votes));
      if (extra) {
        auto second = classify_block(sidecar_, request, 2, true);
        publish_busy(host_.runtime.busy.load());
        if (!second) {
          print_line(fmt::format("ai worker: extra samples failed: {}", second.error()));
        } else {
          merge_model_votes(first->category, second->category);
          merge_model_votes(first->project, second->project);
        }
      }
      model = std::move(*first);
    }
  }

  store::DisplayNames names;
  for (const auto& c : categories) names[c.id] = c.name;
  if (suggest_projects)
    for (const auto& p : projects) names[p.id] = p.name;

  store::SuggestionEvidence category;
  category.neighbours = category_votes;
  category.rule_vote = category_rule;
  category.personal = category_personal;
  if (model) {
    category.model_votes = model->category.votes;
    category.model_tries = model->category.tries;
  }
  category.calibration = curve;
  category.dominant = block.dominant;
  category.labelled_count = labelled;

  ClassifiedBlock result;
  result.entry_id = entry_id;
  result.category = store::build_suggestions(category, names);
  if (suggest_projects) {
    store::SuggestionEvidence project;
    project.neighbours = project_votes;
    std::vector<store::MentionTokens> mentions;
    for (const auto& p : projects) mentions.push_back(store::mention_tokens(p.id, p.name, p.hint));
    project.title_mentions = store::title_mentions(mentions, segments);
    project.rule_vote = project_rule;
    project.personal = project_personal;
    if (model) {
      project.model_votes = model->project.votes;
      project.model_tries = model->project.tries;
    }
    project.calibration = curve;
    project.dominant = block.dominant;
    project.labelled_count = labelled;
    project.empty_allowed = true;
    result.project = store::build_suggestions(project, names);
  }
  result.dominant = block.dominant;
  const std::string calibration_id = artifact_id(conn_, store::kKindCalibration);
  result.model_version =
      caps ? fmt::format("fm:{}:{} emb:r{} pm:{} cal:{}", caps->os, caps->llm, caps->embed_revision,
                         artifact_id(conn_, store::kKindCategory), calibration_id)
           : fmt::format("rules-only cal:{}", calibration_id);
  if (model) result.description = model->description;
  result.category_rule = category_rule.has_value();
  result.project_rule = project_rule.has_value();
  result.suggest_projects = suggest_projects;
  result.auto_accept = settings.autoAccept;
  result.auto_accept_percent = settings.autoAcceptPercent;
  return apply_suggestions(result);
}

namespace {

db::Result<void> insert_entry_event(db::Connection& conn, const std::string& entry_id, std::string_view actor,
                                    std::int64_t at, std::string_view kind,
                                    const std::optional<std::string>& payload) {
  return conn.execute(
      "INSERT INTO entry_events (id, entry_id, kind, actor, payload, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
      util::uuid_v7(), entry_id, kind, actor, payload, at);
}

json::Value confidence_json(double c) { return std::isfinite(c) ? json::Value(c) : json::Value(nullptr); }

}  // namespace

util::Result<void, std::string> AiWorker::apply_suggestions(const ClassifiedBlock& b) {
  const std::int64_t now = now_ms();
  auto applied = with_store(host_.state, [&](activity::ActivityStore& s) -> db::Result<void> {
    db::Connection& conn = s.connection;
    auto tx = TRY(db::Transaction::begin(conn));
    auto st =
        TRY(conn.query("SELECT status, category_id, project_id, description_origin FROM time_entries WHERE "
                       "id = ?1 AND deleted_at IS NULL",
                       b.entry_id));
    if (!TRY(st.step())) return {};
    const std::string status = st.get_text(0);
    std::optional<std::string> category = st.get<std::optional<std::string>>(1);
    std::optional<std::string> project = st.get<std::optional<std::string>>(2);
    const std::string origin = st.is_null(3) ? std::string() : st.get_text(3);
    st = db::Statement();
    if (status == "approved") return {};

    const double threshold = b.auto_accept_percent / 100.0;
    const bool eligible = b.auto_accept && !category && !project && status != "building";
    const bool auto_approved = eligible && b.category && b.category->confidence >= threshold &&
                               (!b.suggest_projects || (b.project && b.project->confidence >= threshold));
    const std::optional<std::string> outcome =
        auto_approved ? std::optional<std::string>("auto") : std::nullopt;

    json::Value payload = json::Value::object();
    if (b.category) {
      TRY(store::insert_suggestion(conn, b.entry_id, store::SuggestionField::Category, *b.category,
                                   b.dominant, b.model_version, outcome, now));
      payload["category"] = confidence_json(b.category->confidence);
      if (b.category->confidence >= kFillConfidence && !category) category = b.category->value_id;
    }
    if (b.project) {
      TRY(store::insert_suggestion(conn, b.entry_id, store::SuggestionField::Project, *b.project, b.dominant,
                                   b.model_version, outcome, now));
      payload["project"] = confidence_json(b.project->confidence);
      if (b.project->confidence >= kFillConfidence && !project) project = b.project->value_id;
    }

    std::string new_status = status;
    std::optional<std::string> approver;
    if (auto_approved) {
      new_status = "approved";
      approver = b.category_rule && (!b.suggest_projects || b.project_rule) ? "rule" : "auto";
    } else if (status == "processing") {
      new_status = "pending";
    }
    const std::optional<std::string> description =
        b.description && origin == "template" ? b.description : std::nullopt;
    TRY(conn.execute(R"sql(
      UPDATE time_entries SET category_id = ?2, project_id = ?3, status = ?4,
        approved_by = COALESCE(?5, approved_by), description = COALESCE(?6, description),
        description_origin = CASE WHEN ?6 IS NULL THEN description_origin ELSE 'ai' END, updated_at = ?7
      WHERE id = ?1)sql",
                     b.entry_id, category, project, new_status, approver, description, now));

    const std::string_view actor = b.category_rule ? "rule" : "ai";
    if (b.category || b.project)
      TRY(insert_entry_event(conn, b.entry_id, actor, now, "suggested", json::dump(payload)));
    if (auto_approved) TRY(insert_entry_event(conn, b.entry_id, actor, now, "auto_approved", std::nullopt));
    return tx.commit();
  });
  if (!applied) return applied;
  emit_entries_changed();
  emit_suggestion_ready(b.entry_id);
  return {};
}

}  // namespace ai::worker
