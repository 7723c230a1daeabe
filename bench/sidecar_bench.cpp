// The learning sidecar's costs: embedding a batch of titles, training a
// personal model on 5,000 rows (read, train, place), and predicting one title
// with the model loaded afresh or from the cache.
// Goals: 1,000 embeddings under 100 ms, training under 2 s, a cached
// prediction under 1 ms.
#include <benchmark/benchmark.h>

#include <fstream>

#include "embedding.h"
#include "personal_models.h"
#include "sample_titles.h"
#include "testing/temp_dir.h"
#include "util/json_reader.h"

namespace {

using hourlark_ml::sample::titles;

constexpr std::size_t kKinds = 8;

std::string write_dataset(const testing_support::TempDir& dir, std::size_t rows) {
  const std::string path = dir.file("rows.jsonl");
  std::ofstream out(path);
  std::size_t i = 0;
  for (const auto& t : titles(rows, 1, kKinds)) {
    out << json::dump(json::Value{{"text", t.text}, {"label", t.label}, {"holdout", ++i % 10 == 0}}) << "\n";
  }
  return path;
}

void BM_Embed1000Titles(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const auto& t : titles(1000, 7, kKinds)) texts.push_back(t.text);
  const hourlark_ml::Embedding embedding;
  for (auto _ : state) benchmark::DoNotOptimize(embedding.embed(texts));
}
BENCHMARK(BM_Embed1000Titles)->Unit(benchmark::kMillisecond);

void BM_Train5000Rows(benchmark::State& state) {
  testing_support::TempDir dir;
  const std::string dataset = write_dataset(dir, 5000);
  hourlark_ml::PersonalModels models;
  for (auto _ : state) {
    auto r = models.train({dataset, dir.file("model")});
    if (!r) state.SkipWithError(r.error().c_str());
  }
}
BENCHMARK(BM_Train5000Rows)->Unit(benchmark::kMillisecond);

class Prediction {
 public:
  Prediction() {
    const std::string dataset = write_dataset(dir_, 5000);
    hourlark_ml::PersonalModels models;
    if (!models.train({dataset, model()})) std::abort();
  }
  std::string model() const { return dir_.file("model"); }

 private:
  testing_support::TempDir dir_;
};

void BM_PredictOneTitleCold(benchmark::State& state) {
  const Prediction p;
  for (auto _ : state) {
    hourlark_ml::PersonalModels models;
    benchmark::DoNotOptimize(models.predict({p.model(), {"Re: contract renewal for Ada - Inbox - Mail"}}));
  }
}
BENCHMARK(BM_PredictOneTitleCold)->Unit(benchmark::kMicrosecond);

void BM_PredictOneTitleCached(benchmark::State& state) {
  const Prediction p;
  hourlark_ml::PersonalModels models;
  if (!models.predict({p.model(), {}})) std::abort();
  for (auto _ : state) {
    benchmark::DoNotOptimize(models.predict({p.model(), {"Re: contract renewal for Ada - Inbox - Mail"}}));
  }
}
BENCHMARK(BM_PredictOneTitleCached)->Unit(benchmark::kMicrosecond);

}  // namespace
