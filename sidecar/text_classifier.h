// The personal text classifier: multinomial logistic regression (maximum
// entropy) over the hashed word and character n-gram features of
// text_features.h (a repeated feature damped to the root of its count, each
// row scaled to unit length), trained with AdaGrad-scaled stochastic
// gradient steps in a fixed order, so the same rows always give the same
// model. A trained classifier is immutable; its const members are safe on any
// thread.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/result.h"

namespace hourlark_ml {

class TextClassifier {
 public:
  // Trains on each label's texts. Needs at least two labels; a label without
  // texts is ignored.
  static TextClassifier train(const std::map<std::string, std::vector<std::string>>& texts_by_label);

  // Reads the bytes that `serialize` wrote; fails on anything else.
  static util::Result<TextClassifier, std::string> deserialize(std::string_view bytes);
  std::string serialize() const;

  // The labels, ascending by bytes (which is code-point order for UTF-8).
  const std::vector<std::string>& labels() const { return labels_; }

  // One probability per label, in the order of labels(), summing to 1.
  std::vector<double> probabilities(std::string_view text) const;
  // The most probable label (the first in label order on a tie).
  const std::string& predict(std::string_view text) const;
  // Up to `limit` labels with their probabilities, most probable first.
  std::vector<std::pair<std::string, double>> hypotheses(std::string_view text, std::size_t limit) const;

 private:
  using SparseRow = std::vector<std::pair<std::uint32_t, float>>;
  SparseRow features_of(std::string_view text) const;
  void scores(const SparseRow& row, std::vector<double>& out) const;

  std::vector<std::string> labels_;
  std::vector<std::uint64_t> feature_hashes_;  // ascending; index = feature id
  std::vector<float> weights_;                 // feature id * labels + label
  std::vector<float> bias_;                    // per label
};

}  // namespace hourlark_ml
