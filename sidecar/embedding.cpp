#include "embedding.h"

#include <cmath>

#include "text_features.h"

namespace hourlark_ml {

std::optional<std::vector<float>> Embedding::vector(std::string_view text) {
  std::vector<HashedFeature> features;
  append_text_features(text, features);
  if (features.empty()) return std::nullopt;
  std::vector<double> sum(kDimension, 0.0);
  for (const auto& f : features) {
    // The low bits pick the bucket, the top bit the sign, so that colliding
    // features tend to cancel instead of adding up.
    const auto bucket = static_cast<std::size_t>(f.hash % static_cast<std::uint64_t>(kDimension));
    const double sign = (f.hash >> 63) != 0 ? -1.0 : 1.0;
    sum[bucket] += sign * f.weight;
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
