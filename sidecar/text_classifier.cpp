/*
 * Turns labelled texts into a linear model, scores new texts with it, and converts it to and from
 * a flat byte string. Training and prediction both pass text through hashed_row(), so they see the
 * same features at the same scale; a feature's id is its position in the sorted hash list, and
 * that id selects its block of weights. Scores become probabilities in softmax(), which the
 * training loop also uses to get its gradient. serialize() and deserialize() must agree field by
 * field, and the reader checks the orderings that the lookups rely on before it returns a model.
 */
#include "text_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "text_features.h"

namespace hourlark_ml {
namespace {

// Sized to four characters with no terminating zero, so `sizeof kMagic` is exactly the length of
// the prefix in the file.
constexpr char kMagic[4] = {'H', 'L', 'P', 'M'};
// deserialize() accepts this number alone. A change to the layout needs a new one, or files in the
// old layout would be read as if they had the new.
constexpr std::uint32_t kFormatVersion = 1;

constexpr double kLearningRate = 0.5;
// Light shrinkage: approved labels carry slips (a task filed under its
// neighbour), and stronger shrinkage pulls the rarer but clearly marked
// categories (review, say) into the most common one.
constexpr double kL2 = 3e-3;
// Keeps the step defined while a sum of squares is still 0: a zero gradient then gives 0 / 1e-8 =
// 0 and not NaN.
constexpr double kAdaGradEpsilon = 1e-8;
// Enough passes that small datasets see about this many steps in all. A large
// history settles within a few passes; more passes only learn its slips.
constexpr std::size_t kTargetSteps = 30000;
constexpr std::size_t kMinEpochs = 4;
constexpr std::size_t kMaxEpochs = 200;
constexpr std::uint64_t kShuffleSeed = 0x5EED5EED5EED5EEDull;

// splitmix64: a small generator whose sequence is the same everywhere, so
// the training order (and so the model) never depends on the library.
struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
};

// Fisher-Yates from the back: position i - 1 swaps with one of the positions 0 to i - 1. Lists of
// zero or one element draw nothing from `rng`.
void shuffle(std::vector<std::size_t>& order, SplitMix64& rng) {
  for (std::size_t i = order.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(rng.next() % i);
    std::swap(order[i - 1], order[j]);
  }
}

// Merges a repeated feature into the root of its occurrences' squared
// weights (four times at weight w count 2w, not 4w) and scales the row to
// unit length. Summed plainly, the repository or app that every title of a
// block names would outweigh the few words that tell the kind of work, as in
// the sentence embedding.
template <typename Key>
std::vector<std::pair<Key, float>> normalise(std::vector<std::pair<Key, float>> row) {
  // The merge below compares a key with the last merged one only, so equal keys have to be
  // neighbours. The result stays ascending by key.
  std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<Key, float>> merged;
  for (const auto& [key, value] : row) {
    if (!merged.empty() && merged.back().first == key) {
      merged.back().second += value * value;
    } else {
      merged.emplace_back(key, value * value);
    }
  }
  // The entries still hold squared weights here, so their sum is the squared length of the row; it
  // must be taken before each root. With A four times and B once, all at weight 1, the squares are
  // 4 and 1, the roots 2 and 1, and the scaled values about 0.894 and 0.447.
  double norm = 0;
  for (auto& entry : merged) {
    norm += entry.second;
    entry.second = std::sqrt(entry.second);
  }
  // A row that is empty or all zeros has no length to divide by and is returned as it is.
  if (norm > 0) {
    const float scale = static_cast<float>(1.0 / std::sqrt(norm));
    for (auto& entry : merged) entry.second *= scale;
  }
  return merged;
}

std::vector<std::pair<std::uint64_t, float>> hashed_row(std::string_view text) {
  std::vector<HashedFeature> features;
  append_text_features(text, features);
  std::vector<std::pair<std::uint64_t, float>> row;
  row.reserve(features.size());
  for (const auto& f : features) row.emplace_back(f.hash, f.weight);
  return normalise(std::move(row));
}

// Subtracting the top score makes the largest exponential exp(0) = 1, so nothing overflows and the
// sum is at least 1. Scores 1000 and 998 become 1 and 0.135, then 0.881 and 0.119. `scores` must
// not be empty, since the maximum is dereferenced.
void softmax(std::vector<double>& scores) {
  const double top = *std::max_element(scores.begin(), scores.end());
  double sum = 0;
  for (double& s : scores) sum += (s = std::exp(s - top));
  for (double& s : scores) s /= sum;
}

// Little-endian encoding, so a model file reads the same on every machine.
class ByteWriter {
 public:
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  // Writes the bit pattern and not a rounded number, so a weight comes back exactly as it was.
  void f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  void bytes(std::string_view s) { out_.append(s); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reads from the front of a view, so the input must outlive the reader. A read that finds too few
// bytes returns false and consumes nothing.
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  bool u32(std::uint32_t& v) {
    if (in_.size() < 4) return false;
    v = 0;
    // Without the step through unsigned char, a byte of 0x80 or more could widen as a negative
    // number and set all the higher bits.
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[i])) << (8 * i);
    in_.remove_prefix(4);
    return true;
  }
  bool u64(std::uint64_t& v) {
    if (in_.size() < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[i])) << (8 * i);
    in_.remove_prefix(8);
    return true;
  }
  bool f32(float& v) {
    std::uint32_t bits;
    if (!u32(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    // NaN and infinity count as a failed read: one such weight would spread through the scores
    // into every probability.
    return std::isfinite(v);
  }
  bool bytes(std::size_t n, std::string& out) {
    if (in_.size() < n) return false;
    out.assign(in_.substr(0, n));
    in_.remove_prefix(n);
    return true;
  }
  std::size_t remaining() const { return in_.size(); }

 private:
  std::string_view in_;
};

}  // namespace

TextClassifier TextClassifier::train(const std::map<std::string, std::vector<std::string>>& texts_by_label) {
  TextClassifier model;
  std::vector<std::vector<std::pair<std::uint64_t, float>>> hashed;
  std::vector<std::uint32_t> targets;
  for (const auto& [label, texts] : texts_by_label) {
    // Skipping the label before it gets an index keeps indexes dense. The map iterates in
    // ascending order, so `labels_` comes out sorted and without duplicates, as deserialize()
    // demands.
    if (texts.empty()) continue;
    const auto label_index = static_cast<std::uint32_t>(model.labels_.size());
    model.labels_.push_back(label);
    for (const auto& text : texts) {
      hashed.push_back(hashed_row(text));
      targets.push_back(label_index);
    }
  }

  for (const auto& row : hashed) {
    for (const auto& entry : row) model.feature_hashes_.push_back(entry.first);
  }
  std::sort(model.feature_hashes_.begin(), model.feature_hashes_.end());
  model.feature_hashes_.erase(std::unique(model.feature_hashes_.begin(), model.feature_hashes_.end()),
                              model.feature_hashes_.end());

  std::vector<SparseRow> rows(hashed.size());
  for (std::size_t i = 0; i < hashed.size(); ++i) {
    rows[i].reserve(hashed[i].size());
    for (const auto& [hash, value] : hashed[i]) {
      // Every hash here was put into the list above, so the search always hits and needs no check,
      // unlike the one in features_of().
      const auto it = std::lower_bound(model.feature_hashes_.begin(), model.feature_hashes_.end(), hash);
      rows[i].emplace_back(static_cast<std::uint32_t>(it - model.feature_hashes_.begin()), value);
    }
  }
  hashed.clear();

  const std::size_t k = model.labels_.size();
  // The weights of one feature lie side by side, one per label: with 3 labels, feature 2 owns
  // elements 6 to 8. This and the biases must have their final size before scores() is called in
  // the loop.
  model.weights_.assign(model.feature_hashes_.size() * k, 0.0f);
  model.bias_.assign(k, 0.0f);
  // Leaves before the epoch count below divides by the number of rows.
  if (rows.empty() || k == 0) return model;

  std::vector<float> weight_g2(model.weights_.size(), 0.0f);
  std::vector<double> bias_g2(k, 0.0);
  std::vector<double> p(k);
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  SplitMix64 rng{kShuffleSeed};
  // The quotient is rounded up, then clamped: 60 rows would give 500 passes and get 200, 1000 rows
  // get 30, and 10000 rows would give 3 and get 4.
  const std::size_t epochs =
      std::clamp((kTargetSteps + rows.size() - 1) / rows.size(), kMinEpochs, kMaxEpochs);

  for (std::size_t epoch = 0; epoch < epochs; ++epoch) {
    shuffle(order, rng);
    for (const std::size_t i : order) {
      const SparseRow& row = rows[i];
      model.scores(row, p);
      softmax(p);
      // With probabilities 0.7 and 0.3 and label 1 as the target, `p` becomes 0.7 and -0.7: the
      // first label's score is pushed down and the second's up.
      p[targets[i]] -= 1.0;  // p now holds the loss gradient per label score
      for (std::size_t c = 0; c < k; ++c) {
        const double g = p[c];
        // The square is added before the step, so the divisor already covers the current gradient.
        // A first gradient of 0.7 moves the bias by 0.5 * 0.7 / 0.7 = 0.5, and the same gradient
        // again by only about 0.35.
        bias_g2[c] += g * g;
        model.bias_[c] -= static_cast<float>(kLearningRate * g / (std::sqrt(bias_g2[c]) + kAdaGradEpsilon));
      }
      for (const auto& [feature, value] : row) {
        float* w = &model.weights_[feature * k];
        float* g2 = &weight_g2[feature * k];
        for (std::size_t c = 0; c < k; ++c) {
          // Shrinkage reaches only the features present in this row, which keeps a step's cost
          // tied to the row's length and not to the whole vocabulary. The biases above are not
          // shrunk.
          const double g = p[c] * value + kL2 * w[c];
          g2[c] += static_cast<float>(g * g);
          w[c] -= static_cast<float>(kLearningRate * g /
                                     (std::sqrt(static_cast<double>(g2[c])) + kAdaGradEpsilon));
        }
      }
    }
  }
  return model;
}

TextClassifier::SparseRow TextClassifier::features_of(std::string_view text) const {
  SparseRow row;
  for (const auto& [hash, value] : hashed_row(text)) {
    const auto it = std::lower_bound(feature_hashes_.begin(), feature_hashes_.end(), hash);
    // Features not seen in training are dropped after the row was scaled, so a text of mostly
    // unknown words has a short row and its probabilities lean on the biases.
    if (it != feature_hashes_.end() && *it == hash) {
      row.emplace_back(static_cast<std::uint32_t>(it - feature_hashes_.begin()), value);
    }
  }
  return row;
}

// Overwrites `out` with one raw score per label. It takes its sizes from the members, so it also
// works on the model that train() is still building.
void TextClassifier::scores(const SparseRow& row, std::vector<double>& out) const {
  const std::size_t k = labels_.size();
  out.assign(bias_.begin(), bias_.end());
  for (const auto& [feature, value] : row) {
    const float* w = &weights_[feature * k];
    for (std::size_t c = 0; c < k; ++c) out[c] += static_cast<double>(w[c]) * value;
  }
}

std::vector<double> TextClassifier::probabilities(std::string_view text) const {
  std::vector<double> p;
  scores(features_of(text), p);
  softmax(p);
  return p;
}

const std::string& TextClassifier::predict(std::string_view text) const {
  const auto p = probabilities(text);
  // max_element returns the first of equal maxima. The reference points into `labels_` and lasts
  // no longer than the model.
  return labels_[static_cast<std::size_t>(std::max_element(p.begin(), p.end()) - p.begin())];
}

std::vector<std::pair<std::string, double>> TextClassifier::hypotheses(std::string_view text,
                                                                       std::size_t limit) const {
  const auto p = probabilities(text);
  std::vector<std::size_t> order(p.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so tied labels keep label order and the first hypothesis agrees with predict().
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
  // A limit above the label count gives all labels, and 0 gives none.
  order.resize(std::min(limit, order.size()));
  std::vector<std::pair<std::string, double>> out;
  out.reserve(order.size());
  for (const std::size_t i : order) out.emplace_back(labels_[i], p[i]);
  return out;
}

// Label lengths precede their bytes and both counts precede their data, so the reader can size
// each part before reading it. The weights and biases carry no counts, since the other two imply
// them.
std::string TextClassifier::serialize() const {
  ByteWriter w;
  w.bytes(std::string_view(kMagic, sizeof kMagic));
  w.u32(kFormatVersion);
  w.u32(static_cast<std::uint32_t>(labels_.size()));
  for (const auto& label : labels_) {
    w.u32(static_cast<std::uint32_t>(label.size()));
    w.bytes(label);
  }
  w.u32(static_cast<std::uint32_t>(feature_hashes_.size()));
  for (const std::uint64_t hash : feature_hashes_) w.u64(hash);
  for (const float weight : weights_) w.f32(weight);
  for (const float b : bias_) w.f32(b);
  return w.take();
}

util::Result<TextClassifier, std::string> TextClassifier::deserialize(std::string_view bytes) {
  const auto bad = [] {
    return std::unexpected(std::string("the model file is damaged or of an unknown kind"));
  };
  if (bytes.size() < sizeof kMagic ||
      bytes.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
    return bad();
  }
  ByteReader r(bytes.substr(sizeof kMagic));
  std::uint32_t version = 0, label_count = 0, feature_count = 0;
  if (!r.u32(version) || version != kFormatVersion) return bad();
  // Each label takes at least the 4 bytes of its length, so a larger count cannot be true.
  // Checking that before the resize keeps a damaged count from causing a huge allocation.
  if (!r.u32(label_count) || label_count < 2 || label_count > r.remaining() / 4) return bad();
  TextClassifier model;
  model.labels_.resize(label_count);
  for (auto& label : model.labels_) {
    std::uint32_t length = 0;
    if (!r.u32(length) || !r.bytes(length, label)) return bad();
  }
  // Together the two tests require strictly ascending labels, the order in which train() produces
  // them.
  if (!std::is_sorted(model.labels_.begin(), model.labels_.end()) ||
      std::adjacent_find(model.labels_.begin(), model.labels_.end()) != model.labels_.end()) {
    return bad();
  }
  if (!r.u32(feature_count) || feature_count > r.remaining() / 8) return bad();
  // The rest must hold exactly the hashes, the weights and the biases.
  const std::uint64_t expected_rest = std::uint64_t{feature_count} * 8 +
                                      std::uint64_t{feature_count} * label_count * 4 +
                                      std::uint64_t{label_count} * 4;
  // For 2 labels and 3 features the rest is 24 + 24 + 8 = 56 bytes. Since the size matches
  // exactly, the hash reads below cannot run short and their results go unchecked.
  if (r.remaining() != expected_rest) return bad();
  model.feature_hashes_.resize(feature_count);
  for (auto& hash : model.feature_hashes_) r.u64(hash);
  // Looks for a neighbour pair that does not strictly rise. The binary search in features_of()
  // needs sorted hashes, and a duplicate would leave one of the two ids unreachable.
  if (std::adjacent_find(model.feature_hashes_.begin(), model.feature_hashes_.end(),
                         [](std::uint64_t a, std::uint64_t b) { return a >= b; }) !=
      model.feature_hashes_.end()) {
    return bad();
  }
  model.weights_.resize(std::size_t{feature_count} * label_count);
  for (auto& weight : model.weights_) {
    if (!r.f32(weight)) return bad();
  }
  model.bias_.resize(label_count);
  for (auto& b : model.bias_) {
    if (!r.f32(b)) return bad();
  }
  return model;
}

}  // namespace hourlark_ml
