// Entry embeddings (table entry_embeddings) as labelled examples, the cosine
// neighbour search over them, the counts that say whether retraining is due,
// the learning reset time and the personal models' label convention.
// Functions of the caller's connection; they lock nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/sqlite.h"

namespace ai::store {

// An approved entry's vector and the values the user gave it.
struct KnnExample {
  std::vector<float> vec;
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  std::string features;
  bool corrected = false;  // a suggestion of the entry was changed or rejected
};

// One example near the query; borrows the example list.
struct NeighbourMatch {
  const KnnExample* example = nullptr;
  float similarity = 0;
};

inline constexpr std::size_t kMaxNeighbours = 12;
inline constexpr float kMinSimilarity = 0.35f;

// The vector as stored: consecutive little-endian 32-bit floats.
std::vector<std::uint8_t> encode_vector(std::span<const float> vec);
// floor(bytes / 4) floats; trailing bytes are ignored.
std::vector<float> decode_vector(std::span<const std::uint8_t> bytes);

// Examples of approved, not deleted entries started at or after `since`,
// leaving out `exclude_entry_id`, in the order the entries were inserted.
db::Result<std::vector<KnnExample>> load_knn_examples(db::Connection& conn, std::int64_t since,
                                                      std::string_view exclude_entry_id);

// At most 12 examples of the query's dimension with cosine similarity of at
// least 0.35, most similar first (ties in load order).
std::vector<NeighbourMatch> nearest_neighbours(std::span<const float> query,
                                               const std::vector<KnnExample>& examples);

// Approved, categorised entries that have an embedding, counted up to `cap`
// (the classifier needs no more than kMatureLabelledCount), and all of them
// updated since `since`.
db::Result<std::uint32_t> count_labelled_embeddings(db::Connection& conn, std::uint32_t cap);
db::Result<std::uint32_t> count_labelled_embeddings_since(db::Connection& conn, std::int64_t since);
// Its query, for checks of how SQLite plans it.
extern const char* const kLabelledEmbeddingsSinceSql;

// The settings-table key "ai_learning_reset_at"; 0 when absent or unreadable.
inline constexpr const char* kLearningResetKey = "ai_learning_reset_at";
db::Result<std::int64_t> learning_reset_at(db::Connection& conn);
// The text as an unsigned decimal ("+" allowed, no overflow), else 0.
std::int64_t parse_reset_time(std::string_view text);

// "none" is no value; any other label is the value id itself.
std::optional<std::string> parse_label(std::string_view label);

// A training row kept out of the personal models' training to measure them:
// about one in five, by the FNV-1a hash of its entry id.
bool held_out(std::string_view entry_id);

}  // namespace ai::store
