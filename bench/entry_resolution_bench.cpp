// Resolving entry references as a bulk approval, edit or delete does, against
// the one-year database: a list of whole ids (what `kelo entries approve
// --all-pending` sends) and a list of 8-character id tails (what people
// type). Goal: well under a millisecond per reference, so a year of pending
// entries resolves in about a second rather than a table scan per id.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "one_year_db.h"
#include "services/resolve.h"
#include "state/app_state.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kReferences = 1000;

struct Fixture {
  testing_support::TempDir dir;
  std::unique_ptr<AppState> state;
  std::vector<std::string> ids;
  std::vector<std::string> tails;

  Fixture() {
    const std::string data_dir = (dir.path() / "data").string();
    std::filesystem::create_directories(data_dir);
    bench::copy_one_year_db(data_dir);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    state = AppState::open(data_dir).value();
    auto reader = state->lock_reader().value();
    auto st = reader
                  ->query(R"sql(
      SELECT id FROM time_entries WHERE deleted_at IS NULL ORDER BY started_at DESC LIMIT ?1
    )sql",
                          kReferences)
                  .value();
    while (st.step().value()) {
      ids.push_back(st.get<std::string>(0));
      tails.push_back(ids.back().substr(ids.back().size() - 8));
    }
  }
};

Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

void resolve_all(benchmark::State& state, const std::vector<std::string>& references) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto resolved = services::resolve_entries(*f.state, references);
    if (!resolved || resolved->size() != references.size()) state.SkipWithError("references did not resolve");
    benchmark::DoNotOptimize(resolved);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(references.size()));
}

void BM_ResolveWholeIds(benchmark::State& state) { resolve_all(state, fixture().ids); }
void BM_ResolveTails(benchmark::State& state) { resolve_all(state, fixture().tails); }

BENCHMARK(BM_ResolveWholeIds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveTails)->Unit(benchmark::kMillisecond);

}  // namespace
