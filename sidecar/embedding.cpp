#include "embedding.h"

#include <algorithm>
#include <cmath>

#include "text_features.h"

namespace hourlark_ml {

std::optional<std::vector<float>> Embedding::vector(std::string_view text) {
  std::vector<HashedFeature> features;
  append_text_features(text, features);
  if (features.empty()) return std::nullopt;
  // A feature that repeats (the repository named in every window title of a
  // block) counts by the root of its occurrences' squared weights: once at
  // its own weight, four times at twice it. Summed plainly, the repetition
  // would outweigh the app and the kind of work the block shows.
  std::stable_sort(features.begin(), features.end(),
                   [](const HashedFeature& a, const HashedFeature& b) { return a.hash < b.hash; });
  std::vector<double> sum(kDimension, 0.0);
  for (std::size_t i = 0; i < features.size();) {
    const std::uint64_t hash = features[i].hash;
    double squares = 0;
    for (; i < features.size() && features[i].hash == hash; ++i)
      squares += static_cast<double>(features[i].weight) * features[i].weight;
    // The low bits pick the bucket, the top bit the sign, so that colliding
    // features tend to cancel instead of adding up.
    const auto bucket = static_cast<std::size_t>(hash % static_cast<std::uint64_t>(kDimension));
    const double sign = (hash >> 63) != 0 ? -1.0 : 1.0;
    sum[bucket] += sign * std::sqrt(squares);
  }
  double norm = 0;
  for (const double v : sum) norm += v * v;
  if (norm == 0) return std::nullopt;
  norm = std::sqrt(norm);
  std::vector<float> out(kDimension);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(sum[i] / norm);
  return out;
}

EmbedResult Embedding::embed(const std::vector<std::string>& texts) const {
  EmbedResult result;
  result.dimension = kDimension;
  result.vectors.reserve(texts.size());
  for (const auto& text : texts) result.vectors.push_back(vector(text));
  return result;
}

}  // namespace hourlark_ml
