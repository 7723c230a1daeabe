// Sentence embeddings: each text's hashed word and character n-gram features
// (text_features.h), a repeated feature damped to the root of its count,
// summed into a fixed number of signed buckets and scaled to unit length, as
// 32-bit floats. The vectors depend on nothing but the text, so they are the
// same in every run and on every machine. Lives in the Engine; called only
// from the request loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"

namespace hourlark_ml {

class Embedding {
 public:
  // Length of every vector.
  static constexpr std::int64_t kDimension = 512;
  // Bump whenever the features, the hashing or the weights change: vectors of
  // different revisions must not be compared.
  static constexpr std::int64_t kRevision = 2;

  // One entry per text, in order: its vector, or null for a text without
  // words (nothing to place it by).
  EmbedResult embed(const std::vector<std::string>& texts) const;

  static std::optional<std::vector<float>> vector(std::string_view text);
};

}  // namespace hourlark_ml
