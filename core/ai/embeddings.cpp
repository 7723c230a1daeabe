#include "ai/embeddings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <cstring>

#include "activity/column_read.h"
#include "util/fnv.h"
#include "util/try.h"

namespace ai::store {

std::vector<std::uint8_t> encode_vector(std::span<const float> vec) {
  std::vector<std::uint8_t> out(vec.size() * 4);
  for (std::size_t i = 0; i < vec.size(); ++i) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(vec[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return out;
}

std::vector<float> decode_vector(std::span<const std::uint8_t> bytes) {
  std::vector<float> out(bytes.size() / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
    out[i] = std::bit_cast<float>(bits);
  }
  return out;
}

db::Result<std::vector<KnnExample>> load_knn_examples(db::Connection& conn, std::int64_t since,
                                                      std::string_view exclude_entry_id) {
  // Runs for every block. Nearly every entry is approved, so the entries are
  // found by their start (a month of them) rather than by their status (all
  // of them): the unary plus keeps the planner off the status index. The
  // examples keep the entries' insertion order, which neighbours of equal
  // similarity keep in turn; they are sorted here, where the vectors need
  // not be copied through a temporary table.
  auto st = TRY(conn.query(R"sql(
    SELECT emb.vec, e.category_id, e.project_id, emb.features,
           EXISTS (SELECT 1 FROM suggestions s
                   WHERE s.entry_id = e.id AND s.outcome IN ('changed', 'rejected')),
           e.rowid
    FROM entry_embeddings emb JOIN time_entries e ON e.id = emb.entry_id
    WHERE e.deleted_at IS NULL AND +e.status = 'approved' AND e.started_at >= ?1 AND e.id != ?2)sql",
                           since, exclude_entry_id));
  std::vector<std::pair<std::int64_t, KnnExample>> rows;
  while (TRY(st.step())) {
    KnnExample ex;
    ex.vec = decode_vector(TRY(activity::column::blob(st, 0)));
    ex.category_id = TRY(activity::column::optional_raw_text(st, 1));
    ex.project_id = TRY(activity::column::optional_raw_text(st, 2));
    ex.features = TRY(activity::column::raw_text(st, 3));
    ex.corrected = st.get<bool>(4);
    rows.emplace_back(st.get_int64(5), std::move(ex));
  }
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<KnnExample> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(std::move(row.second));
  return out;
}

namespace {

// Dot product and both squared norms in four lanes.
struct Sums {
  float dot = 0, nq = 0, nv = 0;
};

Sums cosine_sums(const float* q, const float* v, std::size_t n) {
  float dot[4] = {}, nq[4] = {}, nv[4] = {};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int l = 0; l < 4; ++l) {
      dot[l] += q[i + l] * v[i + l];
      nq[l] += q[i + l] * q[i + l];
      nv[l] += v[i + l] * v[i + l];
    }
  }
  Sums s{dot[0] + dot[1] + dot[2] + dot[3], nq[0] + nq[1] + nq[2] + nq[3], nv[0] + nv[1] + nv[2] + nv[3]};
  for (; i < n; ++i) {
    s.dot += q[i] * v[i];
    s.nq += q[i] * q[i];
    s.nv += v[i] * v[i];
  }
  return s;
}

}  // namespace

std::vector<NeighbourMatch> nearest_neighbours(std::span<const float> query,
                                               const std::vector<KnnExample>& examples) {
  std::vector<NeighbourMatch> matches;
  const std::size_t n = query.size();
  if (n == 0) return matches;
  for (const KnnExample& ex : examples) {
    if (ex.vec.size() != n) continue;
    const Sums s = cosine_sums(query.data(), ex.vec.data(), n);
    if (s.nq == 0 || s.nv == 0) continue;
    const float similarity = s.dot / (std::sqrt(s.nq) * std::sqrt(s.nv));
    if (!(similarity >= kMinSimilarity)) continue;
    matches.push_back({&ex, similarity});
  }
  std::stable_sort(matches.begin(), matches.end(), [](const NeighbourMatch& a, const NeighbourMatch& b) {
    return std::strong_order(a.similarity, b.similarity) == std::strong_ordering::greater;
  });
  if (matches.size() > kMaxNeighbours) matches.resize(kMaxNeighbours);
  return matches;
}

namespace {

db::Result<std::uint32_t> count_u32(db::Result<std::int64_t> r) {
  if (!r) return std::unexpected(r.error());
  return static_cast<std::uint32_t>(*r);
}

}  // namespace

db::Result<std::uint32_t> count_labelled_embeddings(db::Connection& conn, std::uint32_t cap) {
  // Runs for every block: the embeddings lead (only entries that have one
  // can count) and the count stops at the cap instead of visiting a year.
  return count_u32(conn.query_value<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM (
      SELECT 1 FROM entry_embeddings emb CROSS JOIN time_entries e ON e.id = emb.entry_id
      WHERE e.deleted_at IS NULL AND e.status = 'approved' AND e.category_id IS NOT NULL
      LIMIT ?1))sql",
                                                  static_cast<std::int64_t>(cap)));
}

const char* const kLabelledEmbeddingsSinceSql = R"sql(
    SELECT COUNT(*) FROM time_entries e JOIN entry_embeddings emb ON emb.entry_id = e.id
    WHERE e.deleted_at IS NULL AND e.status = 'approved' AND e.category_id IS NOT NULL
      AND e.updated_at >= ?1)sql";

db::Result<std::uint32_t> count_labelled_embeddings_since(db::Connection& conn, std::int64_t since) {
  return count_u32(conn.query_value<std::int64_t>(kLabelledEmbeddingsSinceSql, since));
}

std::int64_t parse_reset_time(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  // Instants beyond the signed range are not times this program wrote.
  if (value > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  return static_cast<std::int64_t>(value);
}

db::Result<std::int64_t> learning_reset_at(db::Connection& conn) {
  auto st = TRY(conn.query("SELECT value FROM settings WHERE key = ?1", kLearningResetKey));
  if (!TRY(st.step())) return 0;
  if (st.is_null(0)) return 0;
  return parse_reset_time(st.get_text(0));
}

std::optional<std::string> parse_label(std::string_view label) {
  if (label == "none") return std::nullopt;
  return std::string(label);
}

bool held_out(std::string_view entry_id) { return !entry_id.empty() && util::fnv1a64(entry_id) % 5 == 0; }

}  // namespace ai::store
