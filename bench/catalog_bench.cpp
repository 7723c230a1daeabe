// Matching rules and project discovery: a user regular expression of
// catastrophic shape against long titles (linear on RE2), the hint preview's
// pattern of every rule against every segment, and discovery over a month of
// segments.
#include <benchmark/benchmark.h>

#include <string>

#include "activity/migrations.h"
#include "projects/discovery.h"
#include "projects/rules.h"
#include "testing/temp_dir.h"
#include "util/sqlite.h"

namespace {

// Fills in just what a title match needs; a caller that matches on domain or URL sets those fields
// itself.
activity::Segment title_segment(std::string title) {
  activity::Segment s;
  s.app = "Code";
  s.title = std::move(title);
  s.kind = "activity";
  return s;
}

// The final "!" makes the match fail: the run of a's is never followed by the end of the text. A
// backtracking engine would then try every way of splitting the run between the two plus signs,
// which doubles with each further letter.
void BM_CatastrophicTitleRegex(benchmark::State& state) {
  projects::Rule rule;
  rule.match_kind = "title_regex";
  rule.pattern = "(a+)+$";
  const auto segment = title_segment(std::string(static_cast<std::size_t>(state.range(0)), 'a') + "!");
  for (auto _ : state) benchmark::DoNotOptimize(projects::match_rule(rule, segment));
  state.SetComplexityN(state.range(0));
}
// Runs with 100, 1,000, 10,000 and 100,000 letters. Complexity() fits the times against the N set
// above, so growth faster than linear shows in the reported order.
BENCHMARK(BM_CatastrophicTitleRegex)->RangeMultiplier(10)->Range(100, 100'000)->Complexity();

void BM_MatchEveryKind(benchmark::State& state) {
  // One rule for each of six kinds, hits and misses mixed: the segment's app is "Code", not the
  // one named here, and its title holds ~/Code/other, not ~/Code/acme, while "ac+me" does occur in
  // the title.
  const char* kinds[][2] = {{"app", "com.acme.Editor"},  {"domain", "acme.io"},
                            {"url_prefix", "acme.io/x"}, {"path_prefix", "~/Code/acme"},
                            {"title_contains", "Acme"},  {"title_regex", "ac+me"}};
  auto segment = title_segment("main.rs - acme - Visual Studio Code ~/Code/other");
  segment.domain = "docs.acme.io";
  segment.url = "https://docs.acme.io/x/y";
  std::vector<projects::Rule> rules;
  for (const auto& k : kinds)
    rules.push_back(projects::Rule{.id = {},
                                   .match_kind = k[0],
                                   .pattern = k[1],
                                   .category_id = {},
                                   .project_id = {},
                                   .priority = 0,
                                   .origin = "hint"});
  // One iteration is six matches, so the reported time is the sum over the kinds, not the cost of
  // one rule.
  for (auto _ : state) {
    for (const auto& r : rules) benchmark::DoNotOptimize(projects::match_rule(r, segment));
  }
}
BENCHMARK(BM_MatchEveryKind);

// A month of one-minute segments across a handful of editors and pages.
void BM_DiscoverCandidates(benchmark::State& state) {
  testing_support::TempDir dir;
  auto conn = db::Connection::open(dir.file("activity.db")).value();
  // The file is new and empty, so the schema has to be in place before the inserts below.
  if (auto r = activity::migrate(conn); !r) return state.SkipWithError(r.error().text.c_str());
  const auto count = state.range(0);
  (void)conn.exec("BEGIN");
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string project = "proj" + std::to_string(i % 9);
    // Since 9 is a multiple of 3, browser rows get only proj0, proj3 and proj6, and editor rows
    // the other six: i = 3 is a pull request page of proj3, i = 4 an editor title of proj4. No
    // project is seen from both sides.
    const bool browser = i % 3 == 0;
    (void)conn.execute(
        "INSERT INTO segments (app, title, kind, started_at, ended_at, url) VALUES (?1, ?2, 'activity', ?3, "
        "?4, ?5)",
        browser ? "Firefox" : "Code",
        browser ? "Pull request" : "main.rs - " + project + " - Visual Studio Code", i * 60'000,
        (i + 1) * 60'000,
        browser ? std::optional<std::string>("https://github.com/acme/" + project + "/pull/1")
                : std::nullopt);
  }
  (void)conn.exec("COMMIT");
  for (auto _ : state) {
    auto r = projects::discover_candidates(conn, 0);
    if (!r) return state.SkipWithError(r.error().text.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// 43,200 segments of one minute are 30 days of 24 hours, without a gap.
BENCHMARK(BM_DiscoverCandidates)->Arg(43'200)->Unit(benchmark::kMillisecond);

}  // namespace
