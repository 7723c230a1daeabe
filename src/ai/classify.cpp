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
// A suggestion at or above this fills a field that is still empty, even when the entry is not
// approved automatically.
constexpr double kFillConfidence = 0.6;

// This query and the next return their four columns in the same order, because load_choices reads
// the result of either.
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
  // For an entry that starts at 10:00 the window runs from 9:45 to 10:01, so a small overlap with
  // the entry before still counts. The inner join drops entries without a category.
  auto st =
      conn.query(R"sql(
    SELECT c.name, e.started_at, e.ended_at FROM time_entries e JOIN categories c ON c.id = e.category_id
    WHERE e.deleted_at IS NULL AND e.id != ?1 AND e.ended_at BETWEEN ?2 AND ?3
    ORDER BY e.ended_at DESC LIMIT 1)sql",
                 entry.id, std::max<std::int64_t>(entry.started_at - 900'000, 0), entry.started_at + 60'000);
  if (!st) return std::nullopt;
  auto row = st->step();
  // A failed read and an empty result both come back as "no previous entry": this is one clue
  // among several and not worth failing the job for.
  if (!row || !*row || st->is_null(0)) return std::nullopt;
  return features::PreviousEntry{st->get_text(0), st->get_int64(1), st->get_int64(2)};
}

// A failed lookup and a missing artifact both give "none", so a version string can always be
// built.
std::string artifact_id(db::Connection& conn, std::string_view kind) {
  auto a = store::active_model_artifact(conn, kind);
  return a && *a ? (*a)->id : std::string("none");
}

}  // namespace

// What classification knows of one entry before the language model is
// asked: the block, the catalog choices, and each field's evidence so far.
struct BlockEvidence {
  std::string entry_id;
  std::optional<sidecar::Capabilities> caps;
  std::vector<activity::Segment> segments;
  std::vector<Choice> categories;
  std::vector<Choice> projects;
  bool suggest_projects = false;
  features::BlockFeatures block;
  // Must stay unchanged once the neighbours are found, since they hold pointers to its elements.
  // Moving the whole struct carries the elements along; in a copy the neighbours would still point
  // into the original.
  std::vector<store::KnnExample> examples;
  std::vector<store::NeighbourMatch> neighbours;  // point into `examples`
  store::SuggestionEvidence category;
  store::SuggestionEvidence project;
};

namespace {

// The suggestions of each field from its evidence and the model's votes.
ClassifiedBlock classified_block(const BlockEvidence& ev, const std::optional<ModelClassification>& model) {
  store::DisplayNames names;
  for (const auto& c : ev.categories) names[c.id] = c.name;
  if (ev.suggest_projects)
    for (const auto& p : ev.projects) names[p.id] = p.name;

  // Takes the evidence by value, so the model's votes go into a copy and the gathered evidence
  // stays as it was. With no votes the suggestions come from the other evidence alone.
  auto with_model = [&](store::SuggestionEvidence field, const ModelVotes* votes) {
    if (votes) {
      field.model_votes = votes->votes;
      field.model_tries = votes->tries;
    }
    return store::build_suggestions(field, names);
  };
  ClassifiedBlock result;
  result.entry_id = ev.entry_id;
  result.category = with_model(ev.category, model ? &model->category : nullptr);
  if (ev.suggest_projects) result.project = with_model(ev.project, model ? &model->project : nullptr);
  result.dominant = ev.block.dominant;
  if (model) result.description = model->description;
  result.category_rule = ev.category.rule_vote.has_value();
  result.project_rule = ev.project.rule_vote.has_value();
  result.suggest_projects = ev.suggest_projects;
  return result;
}

// Stored with the suggestions to tell which models and calibration were in force. Without sidecar
// capabilities and without an active calibration it reads "rules-only cal:none".
std::string model_version(db::Connection& conn, const std::optional<sidecar::Capabilities>& caps) {
  const std::string calibration_id = artifact_id(conn, store::kKindCalibration);
  return caps ? fmt::format("fm:{}:{} emb:r{} pm:{} cal:{}", caps->os, caps->llm, caps->embed_revision,
                            artifact_id(conn, store::kKindCategory), calibration_id)
              : fmt::format("rules-only cal:{}", calibration_id);
}

}  // namespace

// Runs in three stages: gather evidence, ask the language model if there is one, then store the
// outcome. An entry that is gone, deleted or already approved ends the job as a success, since
// nothing is left to suggest.
util::Result<void, std::string> AiWorker::classify_job(const std::string& entry_id) {
  auto loaded = TRY(load_entry(entry_id));
  if (!loaded || loaded->deleted_at || loaded->status == activity::EntryStatus::Approved) return {};
  // Read once, so that the evidence, the model request and the auto-approval limit follow the same
  // settings even if the user changes them while the model is at work.
  const settings::Settings settings = host_.state.settings();
  const auto evidence = TRY(gather_evidence(*loaded, settings));

  std::optional<ModelClassification> model;
  // The model is an extra: when it is unavailable or fails, `model` stays empty and the job goes
  // on with rules, neighbours and personal predictions.
  if (evidence.caps && evidence.caps->llm == "available") model = ask_model(evidence, settings);

  ClassifiedBlock result = classified_block(evidence, model);
  result.model_version = model_version(conn_, evidence.caps);
  result.auto_accept = settings.autoAccept;
  result.auto_accept_percent = settings.autoAcceptPercent;
  return apply_suggestions(result);
}

// A failed database read ends the job through TRY, while a failed embedding is merely printed and
// leaves the block without neighbours. Segments come first, because the block features, rule votes
// and title mentions are worked out from them.
util::Result<BlockEvidence, std::string> AiWorker::gather_evidence(const activity::TimeEntry& entry,
                                                                   const settings::Settings& settings) {
  BlockEvidence ev;
  ev.entry_id = entry.id;
  ev.segments = TRY(load_block_segments(entry));
  ev.categories = TRY(load_choices(conn_, kCategoryChoices));
  ev.projects = TRY(load_choices(conn_, kProjectChoices));
  if (ev.categories.empty()) return std::unexpected(std::string("there are no categories to suggest"));
  // Decides for the rest of the job whether projects take part; with no active project there is
  // nothing to offer, whatever the setting says.
  ev.suggest_projects = !ev.projects.empty() && settings.aiSuggest == settings::AiSuggest::CategoryProject;
  ev.block =
      features::block_features(entry.started_at, entry.ended_at, ev.segments, previous_entry(conn_, entry));

  const auto rules = TRY(store::load_classification_rules(conn_));
  ev.category.rule_vote = store::rule_vote(rules, ev.segments, store::VoteField::Category);
  if (ev.suggest_projects)
    ev.project.rule_vote = store::rule_vote(rules, ev.segments, store::VoteField::Project);

  // Empty when there is no engine to ask; the personal predictions below and the language model
  // are then skipped too.
  ev.caps = embedding_engine();
  std::optional<std::vector<float>> vector;
  if (auto embedded = embed_block(entry.id, ev.block, ev.caps); !embedded)
    print_line(fmt::format("ai worker: embedding failed: {}", embedded.error()));
  else
    vector = std::move(*embedded);

  const std::int64_t since = std::max<std::int64_t>(now_ms() - kLookBackMs, 0);
  ev.examples = TRY(store::load_knn_examples(conn_, since, entry.id));
  if (vector) ev.neighbours = store::nearest_neighbours(*vector, ev.examples);
  for (const auto& n : ev.neighbours) {
    // An example without a category says nothing about the category and is skipped. One without a
    // project is passed on as it is, because "no project" is a possible answer; empty_allowed is
    // set below for the same reason.
    if (n.example->category_id) ev.category.neighbours.emplace_back(n.example->category_id, n.similarity);
    ev.project.neighbours.emplace_back(n.example->project_id, n.similarity);
  }

  if (ev.caps) {
    ev.category.personal = personal_predict(store::kKindCategory, ev.block.apps);
    if (ev.suggest_projects) ev.project.personal = personal_predict(store::kKindProject, ev.block.apps);
  }
  if (ev.suggest_projects) {
    std::vector<store::MentionTokens> mentions;
    for (const auto& p : ev.projects) mentions.push_back(store::mention_tokens(p.id, p.name, p.hint));
    ev.project.title_mentions = store::title_mentions(mentions, ev.segments);
    ev.project.empty_allowed = true;
  }

  const std::uint32_t labelled = TRY(store::count_labelled_embeddings(conn_, store::kMatureLabelledCount));
  const auto curve = TRY(store::load_calibrator(conn_));
  // Both fields get the same curve, dominant value and label count, so their confidences rest on
  // the same footing.
  for (store::SuggestionEvidence* field : {&ev.category, &ev.project}) {
    field->calibration = curve;
    field->dominant = ev.block.dominant;
    field->labelled_count = labelled;
  }
  return ev;
}

// Asks once, and a second time when the first answer leaves a field in doubt. Returns nothing if
// the first call fails, whereas a failed second call leaves the first answer standing.
std::optional<ModelClassification> AiWorker::ask_model(const BlockEvidence& ev,
                                                       const settings::Settings& settings) {
  ModelRequest request;
  request.features = ev.block.text;
  request.categories = pick_choices(ev.categories, 16, ev.category.neighbours);
  if (ev.suggest_projects) request.projects = pick_choices(ev.projects, 15, ev.project.neighbours);
  // Corrected examples go into a list of their own, apart from the rest; within either list the
  // neighbours keep their order.
  for (const auto& n : ev.neighbours)
    (n.example->corrected ? request.first_examples : request.second_examples).push_back(n.example);
  // These point into the evidence, so the request must not outlive it.
  request.all_categories = &ev.categories;
  request.all_projects = &ev.projects;
  request.suggest_projects = ev.suggest_projects;
  request.custom_instructions = settings.aiCustomPrompt;

  auto first = classify_block(sidecar_, request, 1, false);
  // Placed before the error check, so that the busy state is published after a failed call as
  // well.
  publish_busy(host_.runtime.busy.load());
  if (!first) {
    print_line(fmt::format("ai worker: foundation model failed: {}", first.error()));
    set_last_error(first.error());
    return std::nullopt;
  }
  // A field that no rule settles and whose quick pick the first answer does
  // not share is worth a second, sampled call.
  auto unsettled = [](const store::SuggestionEvidence& field, const ModelVotes& answer) {
    return !field.rule_vote &&
           model_disagrees(store::quick_vote(field.neighbours, field.personal, field.labelled_count),
                           answer.votes);
  };
  // One doubtful field is enough to repeat the call. The answer covers both fields, so both merge
  // their votes below, even if a rule had already settled one of them. Project votes are left out
  // of the test when projects are not suggested.
  if (unsettled(ev.category, first->category) ||
      (ev.suggest_projects && unsettled(ev.project, first->project))) {
    auto second = classify_block(sidecar_, request, 2, true);
    publish_busy(host_.runtime.busy.load());
    if (!second) {
      print_line(fmt::format("ai worker: extra samples failed: {}", second.error()));
    } else {
      merge_model_votes(first->category, second->category);
      merge_model_votes(first->project, second->project);
    }
  }
  return std::move(*first);
}

namespace {

db::Result<void> insert_entry_event(db::Connection& conn, const std::string& entry_id, std::string_view actor,
                                    std::int64_t at, std::string_view kind,
                                    const std::optional<std::string>& payload) {
  return conn.execute(
      "INSERT INTO entry_events (id, entry_id, kind, actor, payload, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6);",
      util::uuid_v7(), entry_id, kind, actor, payload, at);
}

// JSON has no form for NaN or infinity, so such a confidence is written as null.
json::Value confidence_json(double c) { return std::isfinite(c) ? json::Value(c) : json::Value(nullptr); }

}  // namespace

// Reads the entry again inside the transaction, because it may have been edited, approved or
// deleted while the model was at work. Suggestions, the entry's update and its events then take
// effect together at the commit; a failure on the way returns before it.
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
    const activity::EntryStatus status = TRY(activity::parse_entry_status(st.get_text(0)));
    std::optional<std::string> category = st.get<std::optional<std::string>>(1);
    std::optional<std::string> project = st.get<std::optional<std::string>>(2);
    const std::string origin = st.is_null(3) ? std::string() : st.get_text(3);
    // The values were copied out above; replacing the statement ends the read before the writes
    // and the commit.
    st = db::Statement();
    if (status == activity::EntryStatus::Approved) return {};

    const double threshold = b.auto_accept_percent / 100.0;
    // Worked out before the fills below change category and project, so it sees what the entry
    // held on arrival. A field that already has a value rules out automatic approval, and so does
    // an entry still being built.
    const bool eligible = b.auto_accept && !category && !project && status != activity::EntryStatus::Building;
    // With a limit of 85 percent the threshold is 0.85. A category at 0.90 with a project at 0.80
    // is not approved, yet both pass 0.6 and fill their empty fields. When projects are not
    // suggested, the category decides alone.
    const bool auto_approved = eligible && b.category && b.category->confidence >= threshold &&
                               (!b.suggest_projects || (b.project && b.project->confidence >= threshold));
    const std::optional<std::string> outcome =
        auto_approved ? std::optional<std::string>("auto") : std::nullopt;

    json::Value payload = json::Value::object();
    if (b.category) {
      TRY(store::insert_suggestion(conn, b.entry_id, store::SuggestionField::Category, *b.category,
                                   b.dominant, b.model_version, outcome, now));
      payload["category"] = confidence_json(b.category->confidence);
      // A value already on the entry wins over the suggestion, which is stored for display and
      // history but does not replace it.
      if (b.category->confidence >= kFillConfidence && !category) category = b.category->value_id;
    }
    if (b.project) {
      TRY(store::insert_suggestion(conn, b.entry_id, store::SuggestionField::Project, *b.project, b.dominant,
                                   b.model_version, outcome, now));
      payload["project"] = confidence_json(b.project->confidence);
      if (b.project->confidence >= kFillConfidence && !project) project = b.project->value_id;
    }

    activity::EntryStatus new_status = status;
    std::optional<std::string> approver;
    if (auto_approved) {
      new_status = activity::EntryStatus::Approved;
      // The approval is credited to rules when they voted on the category and, where projects are
      // suggested, on the project too.
      approver = b.category_rule && (!b.suggest_projects || b.project_rule) ? "rule" : "auto";
    } else if (status == activity::EntryStatus::Processing) {
      new_status = activity::EntryStatus::Pending;
    }
    // Text from any other origin is kept. Once the model's description is stored the origin
    // becomes 'ai', so a later run does not replace it again.
    const std::optional<std::string> description =
        b.description && origin == "template" ? b.description : std::nullopt;
    // Null for ?5 or ?6 means "keep": COALESCE then leaves the approver or the description as
    // stored, and the CASE leaves the origin.
    TRY(conn.execute(R"sql(
      UPDATE time_entries SET category_id = ?2, project_id = ?3, status = ?4,
        approved_by = COALESCE(?5, approved_by), description = COALESCE(?6, description),
        description_origin = CASE WHEN ?6 IS NULL THEN description_origin ELSE 'ai' END, updated_at = ?7
      WHERE id = ?1)sql",
                     b.entry_id, category, project, activity::word(new_status), approver, description, now));

    const std::string_view actor = b.category_rule ? "rule" : "ai";
    // With no suggestion in either field no event is written, though the update above still moves
    // a processing entry on.
    if (b.category || b.project)
      TRY(insert_entry_event(conn, b.entry_id, actor, now, "suggested", json::dump(payload)));
    if (auto_approved) TRY(insert_entry_event(conn, b.entry_id, actor, now, "auto_approved", std::nullopt));
    return tx.commit();
  });
  if (!applied) return applied;
  // Sent after the store call has returned, so listeners that read the entry find the committed
  // values.
  emit_entries_changed();
  emit_suggestion_ready(b.entry_id);
  return {};
}

}  // namespace ai::worker
