// Suggestion quality on the one-year database: the approved entries of the
// first nine months are the user's history, the tenth month's suggestions are
// reviewed to fit the calibration curve, and the last two months are
// suggested as the worker would, from rules, nearest neighbours, title
// mentions and the personal models (trained as the worker trains them: on
// every history entry but the held-out fifth). Each block's neighbours are
// what the worker loads when the block ends: the entries approved by then
// that started in the 30 days before. The curve is fitted from the newest
// 2,000 reviewed suggestions that rules did not decide, kept when the user's
// label is the suggested value, as the worker's refit reads them. Prints
// top-1 accuracy of category and project, and how many would be
// auto-approved at 95 % and how many of those are wrong, by the source that
// decided each field. Goals: category accuracy >= 85 %, wrong among
// auto-approved <= 2 %.
//
// Bounded in time: the personal models are trained once, at the end of the
// history, where the worker retrains after 20 new labels (retraining them
// every 30 days of the run changed neither figure); at most kReviewSample and
// kTestSample blocks, spread evenly over their months, are suggested.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "activity/segment.h"
#include "ai/block_features.h"
#include "ai/calibration.h"
#include "ai/embeddings.h"
#include "ai/rule_votes.h"
#include "ai/suggestion_builder.h"
#include "ai/title_mentions.h"
#include "embedding.h"
#include "one_year_db.h"
#include "text_classifier.h"

namespace {

constexpr std::int64_t kLookBackMs = 30LL * 86'400'000;

struct Block {
  std::string id;
  std::int64_t start = 0, end = 0;
  std::int64_t approved_at = 0;  // when the user approved it: from then on it is a neighbour
  std::optional<std::string> category, project;
  std::vector<activity::Segment> segments;
  ai::features::BlockFeatures features;
  std::vector<float> vec;
};

std::vector<Block> load_blocks(db::Connection& conn) {
  std::vector<Block> blocks;
  std::map<std::string, std::size_t> index;
  auto st = conn.query(
      "SELECT id, started_at, ended_at, updated_at, category_id, project_id FROM time_entries "
      "WHERE deleted_at IS NULL AND status = 'approved' AND category_id IS NOT NULL ORDER BY started_at");
  while (*st->step()) {
    index[st->get_text(0)] = blocks.size();
    blocks.push_back({st->get_text(0),
                      st->get_int64(1),
                      st->get_int64(2),
                      st->get_int64(3),
                      st->get<std::optional<std::string>>(4),
                      st->get<std::optional<std::string>>(5),
                      {},
                      {},
                      {}});
  }
  auto segs = conn.query(std::string("SELECT ") + activity::kSegmentColumns +
                         " FROM segments WHERE entry_id IS NOT NULL ORDER BY started_at");
  while (*segs->step()) {
    auto s = activity::read_segment_row(*segs);
    if (!s || !s->entry_id) continue;
    auto it = index.find(*s->entry_id);
    if (it != index.end()) blocks[it->second].segments.push_back(std::move(*s));
  }
  for (auto& b : blocks) {
    b.features = ai::features::block_features(b.start, b.end, b.segments, std::nullopt);
    b.vec = hourlark_ml::Embedding::vector(b.features.apps).value_or(std::vector<float>{});
  }
  return blocks;
}

// The active projects' mention tokens, as the worker reads its project choices.
std::vector<ai::store::MentionTokens> load_mention_tokens(db::Connection& conn) {
  std::vector<ai::store::MentionTokens> out;
  auto st =
      conn.query("SELECT id, name, ai_hints FROM projects WHERE deleted_at IS NULL AND status = 'active'");
  while (*st->step())
    out.push_back(
        ai::store::mention_tokens(st->get_text(0), st->get_text(1), st->get<std::optional<std::string>>(2)));
  return out;
}

std::map<std::string, std::string> load_names(db::Connection& conn) {
  std::map<std::string, std::string> names;
  for (const char* sql : {"SELECT id, name FROM categories", "SELECT id, name FROM projects"}) {
    auto st = conn.query(sql);
    while (*st->step()) names[st->get_text(0)] = st->get_text(1);
  }
  return names;
}

// How often the winning rule's value is the label the user approved, per
// field: rules that the labels contradict would auto-approve wrong values.
void print_rule_agreement(const std::vector<const Block*>& sample, const std::vector<projects::Rule>& rules) {
  int votes[2] = {0, 0}, agree[2] = {0, 0};
  for (const Block* b : sample) {
    if (auto v = ai::store::rule_vote(rules, b->segments, ai::store::VoteField::Category)) {
      ++votes[0];
      agree[0] += v->rule.category_id == b->category;
    }
    if (auto v = ai::store::rule_vote(rules, b->segments, ai::store::VoteField::Project)) {
      ++votes[1];
      agree[1] += v->rule.project_id == b->project;
    }
  }
  std::printf(
      "rules on %zu history entries: category %d votes, %.1f %% as approved; project %d votes, %.1f %% as "
      "approved\n",
      sample.size(), votes[0], 100.0 * agree[0] / std::max(votes[0], 1), votes[1],
      100.0 * agree[1] / std::max(votes[1], 1));
}

struct Prediction {
  std::optional<ai::store::ScoredSuggestion> category, project;
};

constexpr std::size_t kReviewSample = 1500;
constexpr std::size_t kTestSample = 4000;
constexpr std::size_t kRuleSample = 3000;

// At most `n` of the blocks, evenly spaced, first and order kept.
std::vector<const Block*> spread(const std::vector<const Block*>& all, std::size_t n) {
  if (all.size() <= n) return all;
  std::vector<const Block*> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(all[i * all.size() / n]);
  return out;
}

// Which source decided each auto-approved field, and which of them the user
// later corrected: rules decide at full confidence and are never calibrated,
// so their share of the wrong approvals is what a better curve cannot remove.
class AutoApprovalBreakdown {
 public:
  void add(const ai::store::ScoredSuggestion& category, bool category_ok,
           const ai::store::ScoredSuggestion& project, bool project_ok) {
    Tally& t = by_sources_[{source(category), source(project)}];
    ++t.approved;
    t.wrong += !(category_ok && project_ok);
    t.category_wrong += !category_ok;
    t.project_wrong += !project_ok;
    note_model_field("category", category, category_ok);
    note_model_field("project", project, project_ok);
  }

  void print() const {
    std::printf(
        "auto-approved by source (category, project): approved, wrong, category wrong, project wrong\n");
    for (const auto& [sources, t] : by_sources_)
      std::printf("  %-6s %-6s %4d %3d (%.2f %%) %3d %3d\n", sources.first, sources.second, t.approved,
                  t.wrong, 100.0 * t.wrong / std::max(t.approved, 1), t.category_wrong, t.project_wrong);
    if (model_fields_.empty()) {
      std::printf("  no field cleared 95 %% from the models\n");
      return;
    }
    std::printf("auto-approved fields from the models (field, raw, calibrated, right):\n");
    for (const auto& f : model_fields_)
      std::printf("  %-8s %.3f %.3f %s\n", f.field, f.raw, f.confidence, f.right ? "yes" : "no");
  }

 private:
  struct Tally {
    int approved = 0, wrong = 0, category_wrong = 0, project_wrong = 0;
  };
  struct ModelField {
    const char* field;
    double raw, confidence;
    bool right;
  };
  static const char* source(const ai::store::ScoredSuggestion& s) {
    return s.engine == "rules" ? "rule" : "models";
  }
  void note_model_field(const char* field, const ai::store::ScoredSuggestion& s, bool right) {
    if (s.engine != "rules") model_fields_.push_back({field, s.raw_confidence, s.confidence, right});
  }
  std::map<std::pair<const char*, const char*>, Tally> by_sources_;
  std::vector<ModelField> model_fields_;
};

void print_curve(const ai::calibration::Calibrator& curve) {
  std::printf("calibration curve (%u samples), raw -> calibrated:", curve.samples);
  for (std::size_t i = 0; i < curve.x.size(); ++i) std::printf(" %.3f->%.3f", curve.x[i], curve.y[i]);
  std::printf("\n");
}

// The labelled examples the worker loads when it classifies a block as it
// ends: the entries approved by then that started in the 30 days before.
// Asked at non-decreasing times, it adds entries as they are approved and
// drops those that fall out of the look-back.
class NeighbourWindow {
 public:
  explicit NeighbourWindow(const std::vector<Block>& blocks) {
    for (const auto& b : blocks) by_approval_.push_back(&b);
    std::sort(by_approval_.begin(), by_approval_.end(),
              [](const Block* a, const Block* b) { return a->approved_at < b->approved_at; });
  }

  const std::vector<ai::store::KnnExample>& at(std::int64_t now) {
    const std::int64_t since = std::max<std::int64_t>(now - kLookBackMs, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < examples_.size(); ++i) {
      if (starts_[i] < since) continue;
      examples_[kept] = std::move(examples_[i]);
      starts_[kept++] = starts_[i];
    }
    examples_.resize(kept);
    starts_.resize(kept);
    for (; next_ < by_approval_.size() && by_approval_[next_]->approved_at <= now; ++next_) {
      const Block& b = *by_approval_[next_];
      if (b.start < since) continue;
      examples_.push_back({b.vec, b.category, b.project, b.features.apps, false});
      starts_.push_back(b.start);
    }
    return examples_;
  }

 private:
  std::vector<const Block*> by_approval_;
  std::size_t next_ = 0;
  std::vector<ai::store::KnnExample> examples_;
  std::vector<std::int64_t> starts_;
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  const auto t0 = std::chrono::steady_clock::now();
  const auto& year = bench::one_year_db();
  auto conn = db::Connection::open(year.path, db::Connection::Mode::ReadOnly);
  if (!conn) return std::fprintf(stderr, "%s\n", conn.error().text.c_str()), 1;
  const auto blocks = load_blocks(*conn);
  const auto rules = ai::store::load_classification_rules(*conn).value_or(std::vector<projects::Rule>{});
  const auto mentions = load_mention_tokens(*conn);
  const auto names = load_names(*conn);
  const std::int64_t span = year.now_ms - year.start_ms;
  const std::int64_t history_end = year.start_ms + span * 9 / 12;
  const std::int64_t train_end = year.start_ms + span * 10 / 12;

  std::vector<const Block*> past, reviewed, tested_blocks;
  for (const auto& b : blocks)
    (b.start < history_end ? past : b.start < train_end ? reviewed : tested_blocks).push_back(&b);
  NeighbourWindow window(blocks);
  std::map<std::string, std::vector<std::string>> category_texts, project_texts;
  for (std::size_t i = 0; i < past.size(); ++i) {
    const Block& b = *past[i];
    if (ai::store::held_out(b.id)) continue;
    category_texts[*b.category].push_back(b.features.apps);
    project_texts[b.project.value_or("none")].push_back(b.features.apps);
  }
  std::printf("loaded %zu blocks in %.1f s\n", blocks.size(), seconds_since(t0));
  print_rule_agreement(spread(past, kRuleSample), rules);
  std::size_t trained = 0;
  for (const auto& [label, texts] : category_texts) trained += texts.size();
  const auto category_model = hourlark_ml::TextClassifier::train(category_texts);
  const auto project_model = hourlark_ml::TextClassifier::train(project_texts);
  const auto labelled = static_cast<std::uint32_t>(past.size());
  std::printf("trained on %zu entries in %.1f s\n", trained, seconds_since(t0));

  auto personal = [](const hourlark_ml::TextClassifier& model, const std::string& text) {
    ai::store::VoteMap votes;
    for (const auto& [label, p] : model.hypotheses(text, 10)) votes[ai::store::parse_label(label)] = p;
    return votes;
  };
  std::size_t neighbour_examples = 0, suggested = 0;
  auto predict = [&](const Block& b, const std::optional<ai::calibration::Calibrator>& curve) {
    const auto& examples = window.at(b.end);
    neighbour_examples += examples.size();
    ++suggested;
    const auto matches = ai::store::nearest_neighbours(b.vec, examples);
    ai::store::SuggestionEvidence cat, proj;
    for (const auto& m : matches) {
      if (m.example->category_id) cat.neighbours.emplace_back(m.example->category_id, m.similarity);
      proj.neighbours.emplace_back(m.example->project_id, m.similarity);
    }
    proj.title_mentions = ai::store::title_mentions(mentions, b.segments);
    cat.rule_vote = ai::store::rule_vote(rules, b.segments, ai::store::VoteField::Category);
    proj.rule_vote = ai::store::rule_vote(rules, b.segments, ai::store::VoteField::Project);
    cat.personal = personal(category_model, b.features.apps);
    proj.personal = personal(project_model, b.features.apps);
    cat.calibration = proj.calibration = curve;
    cat.dominant = proj.dominant = b.features.dominant;
    cat.labelled_count = proj.labelled_count = labelled;
    proj.empty_allowed = true;
    return Prediction{ai::store::build_suggestions(cat, {}), ai::store::build_suggestions(proj, {})};
  };

  // The tenth month reviewed: a suggestion is kept (accepted) when the user's
  // label is its value, changed otherwise; rule decisions are no samples.
  std::vector<ai::calibration::Sample> reviews;
  for (const Block* review : spread(reviewed, kReviewSample)) {
    const Block& b = *review;
    const auto p = predict(b, std::nullopt);
    if (p.category && p.category->engine != "rules")
      reviews.push_back({p.category->raw_confidence, p.category->value_id == b.category});
    if (p.project && p.project->engine != "rules")
      reviews.push_back({p.project->raw_confidence, p.project->value_id == b.project});
  }
  if (reviews.size() > ai::calibration::kMaxSamples)
    reviews.erase(reviews.begin(), reviews.end() - ai::calibration::kMaxSamples);
  const auto curve = ai::calibration::fit(reviews);

  int tested = 0, category_right = 0, project_right = 0, auto_approved = 0, auto_wrong = 0;
  int by_rule = 0, by_rule_wrong = 0, by_model = 0, by_model_right = 0;
  AutoApprovalBreakdown breakdown;
  std::map<std::pair<std::string, std::string>, int> confusions;  // (approved, suggested) by the models
  for (const Block* test : spread(tested_blocks, kTestSample)) {
    const Block& b = *test;
    const auto p = predict(b, curve);
    ++tested;
    const bool cat_ok = p.category && p.category->value_id == b.category;
    const bool proj_ok = p.project && p.project->value_id == b.project;
    category_right += cat_ok;
    project_right += proj_ok;
    if (p.category && p.category->engine != "rules") {
      ++by_model;
      by_model_right += cat_ok;
      if (!cat_ok) ++confusions[{names.at(*b.category), names.at(*p.category->value_id)}];
    }
    if (p.category && p.project && p.category->confidence >= 0.95 && p.project->confidence >= 0.95) {
      ++auto_approved;
      auto_wrong += !(cat_ok && proj_ok);
      breakdown.add(*p.category, cat_ok, *p.project, proj_ok);
      if (p.category->engine == "rules" || p.project->engine == "rules") {
        ++by_rule;
        by_rule_wrong += !(cat_ok && proj_ok);
      }
    }
  }
  std::printf(
      "history %zu entries (%zu neighbour examples a block on average), calibration %zu reviews (%s), tested "
      "%d of %zu entries, %.1f s in all\n",
      past.size(), neighbour_examples / std::max<std::size_t>(suggested, 1), reviews.size(),
      curve ? "curve fitted" : "no curve", tested, tested_blocks.size(), seconds_since(t0));
  std::printf("category top-1 accuracy: %.1f %% (goal >= 85 %%)\n",
              100.0 * category_right / std::max(tested, 1));
  std::printf("project top-1 accuracy: %.1f %%\n", 100.0 * project_right / std::max(tested, 1));
  std::printf("auto-approved at 95 %%: %d of %d, wrong among them: %d (%.2f %%, goal <= 2 %%)\n",
              auto_approved, tested, auto_wrong, 100.0 * auto_wrong / std::max(auto_approved, 1));
  std::printf("  of them decided by a rule: %d, wrong: %d\n", by_rule, by_rule_wrong);
  breakdown.print();
  if (curve) print_curve(*curve);
  std::printf("category by the models (no rule vote): %d, %.1f %% right; most frequent mistakes:\n", by_model,
              100.0 * by_model_right / std::max(by_model, 1));
  std::vector<std::pair<int, std::pair<std::string, std::string>>> worst;
  for (const auto& [pair, n] : confusions) worst.emplace_back(n, pair);
  std::sort(worst.rbegin(), worst.rend());
  for (std::size_t i = 0; i < std::min<std::size_t>(4, worst.size()); ++i)
    std::printf("  approved %s, suggested %s: %d\n", worst[i].second.first.c_str(),
                worst[i].second.second.c_str(), worst[i].first);
  return 0;
}
