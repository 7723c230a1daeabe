/*
 * Checks the stored vector format, the neighbour search, the parsing of reset times and labels,
 * and the queries that load and count examples. The search tests build their examples in memory;
 * the query tests insert entries and embeddings into a fresh database. The last test joins both
 * halves, since the order in which examples are loaded decides ties in the search.
 */
#include "ai/embeddings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace ai::store {
namespace {

// The search reads only the vector; the category serves as a name by which a test recognises the
// example in the result.
KnnExample example(std::vector<float> v, std::string category = "c") {
  KnnExample e;
  e.vec = std::move(v);
  e.category_id = std::move(category);
  return e;
}

// Encoding copies the bits of each float, so the round trip is compared exactly. Ten bytes hold
// two whole floats, and the last two bytes are dropped.
TEST(Embeddings, VectorsRoundTripAndTrailingBytesAreIgnored) {
  const std::vector<float> v{0.5f, -1.25f, 3.0f};
  EXPECT_EQ(encode_vector(v).size(), 12u);
  EXPECT_EQ(decode_vector(encode_vector(v)), v);
  const std::vector<std::uint8_t> ten(10, 0);
  EXPECT_EQ(decode_vector(ten).size(), 2u);
  EXPECT_EQ(encode_vector(std::vector<float>(512, 1.0f)).size(), 2048u);
}

TEST(Embeddings, NearestNeighboursKeepTheTwelveMostSimilarAboveTheFloor) {
  const std::vector<float> q{1, 0};
  // Completes a vector of length 1, so its cosine with (1, 0) is 0.34, just under the floor of
  // 0.35.
  const float at034 = std::sqrt(1 - 0.34f * 0.34f);
  // Each example but "same" is dropped for a reason of its own: similarity 0, similarity under the
  // floor, a different dimension, and a zero norm that cannot be divided by.
  std::vector<KnnExample> examples{example({0, 1}, "orthogonal"), example({0.34f, at034}, "low"),
                                   example({1, 0}, "same"), example({1, 0, 0}, "other dimension"),
                                   example({0, 0}, "zero")};
  auto m = nearest_neighbours(q, examples);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].example->category_id, "same");
  EXPECT_FLOAT_EQ(m[0].similarity, 1.0f);
  EXPECT_TRUE(nearest_neighbours(std::vector<float>{0, 0}, examples).empty());
  EXPECT_TRUE(nearest_neighbours(std::vector<float>{}, examples).empty());

  std::vector<KnnExample> thirty;
  // The similarity falls as i grows, from 1 at i = 0 to about 0.81 at i = 29. All thirty are above
  // the floor, so only the limit of twelve cuts the list.
  for (int i = 0; i < 30; ++i) thirty.push_back(example({1, i / 40.0f}, std::to_string(i)));
  auto top = nearest_neighbours(q, thirty);
  ASSERT_EQ(top.size(), 12u);
  for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].example->category_id, std::to_string(i));
}

TEST(Embeddings, ResetTimeAndLabels) {
  struct Case {
    const char* text;
    std::int64_t want;
  };
  // A sign other than plus, a stray letter, an empty text and a number too large for 64 bits all
  // read as 0.
  for (const Case c : {Case{"1700000000000", 1700000000000}, Case{"+42", 42}, Case{"-5", 0}, Case{"12a", 0},
                       Case{"", 0}, Case{"99999999999999999999999", 0}})
    EXPECT_EQ(parse_reset_time(c.text), c.want) << c.text;
  EXPECT_EQ(parse_label("none"), std::nullopt);
  // Only the exact lowercase word means no value; "None" is taken as an id.
  EXPECT_EQ(parse_label("None"), "None");
  // FNV-1a 64 of "f" and "entry-5" is divisible by 5, of "a" and "entry-4" not.
  for (const char* id : {"f", "entry-5"}) EXPECT_TRUE(held_out(id)) << id;
  // The empty id is turned away before it is hashed.
  for (const char* id : {"a", "entry-4", ""}) EXPECT_FALSE(held_out(id)) << id;

  testing_support::TestDb db;
  EXPECT_EQ(*learning_reset_at(db.conn()), 0);
  ASSERT_TRUE(db.conn().execute("INSERT INTO settings (key, value) VALUES (?1, '+77')", kLearningResetKey));
  EXPECT_EQ(*learning_reset_at(db.conn()), 77);
}

TEST(Embeddings, LoadsApprovedExamplesWithTheirCorrections) {
  testing_support::TestDb db;
  auto& c = db.conn();
  using testing_support::add_entry;
  // With since = 50 and "self" excluded, "pending" falls out by status, "old" by its start at 10
  // and "self" by its id, which leaves two.
  add_entry(c, testing_support::entry_row("kept", 100, 200, "approved", "c1"));
  add_entry(c, testing_support::entry_row("corrected", 100, 200, "approved", "c2"));
  add_entry(c, testing_support::entry_row("pending", 100, 200, "pending", "c1"));
  add_entry(c, testing_support::entry_row("old", 10, 20, "approved", "c1"));
  add_entry(c, testing_support::entry_row("self", 100, 200, "approved", "c1"));
  for (const char* id : {"kept", "corrected", "pending", "old", "self"})
    ASSERT_TRUE(c.execute("INSERT INTO entry_embeddings VALUES (?1, ?2, 'h', 'f', 'm', 1)", id,
                          encode_vector(std::vector<float>{1, 2})));
  testing_support::add_suggestion(c, "s1", "corrected", "category", 0.8, 5, "changed");
  auto ex = load_knn_examples(c, 50, "self");
  ASSERT_TRUE(ex) << ex.error();
  ASSERT_EQ(ex->size(), 2u);
  for (const auto& e : *ex) EXPECT_EQ(e.corrected, e.category_id == "c2");
  // The count looks at neither start nor excluded id, so "old" and "self" count as well: four, or
  // three once the cap stops it.
  EXPECT_EQ(*count_labelled_embeddings(c, 10), 4u);
  EXPECT_EQ(*count_labelled_embeddings(c, 3), 3u);

  // One vector of the wrong type fails the whole load; the row is not skipped.
  ASSERT_TRUE(c.exec("UPDATE entry_embeddings SET vec = 'text' WHERE entry_id = 'kept'"));
  EXPECT_FALSE(load_knn_examples(c, 50, "self"));
}

// Neighbours of equal similarity keep the examples' order, so it must not
// follow whichever index the query happens to use.
TEST(Embeddings, ExamplesComeInInsertionOrderWhateverTheirStart) {
  testing_support::TestDb db;
  auto& c = db.conn();
  // Ordered by start, these would come out as early, middle, late, so the expected order can come
  // only from insertion.
  for (const auto& [id, start] : {std::pair{"late", 300}, {"early", 100}, {"middle", 200}}) {
    testing_support::add_entry(c, testing_support::entry_row(id, start, start + 50, "approved", id));
    ASSERT_TRUE(c.execute("INSERT INTO entry_embeddings VALUES (?1, ?2, 'h', 'f', 'm', 1)", id,
                          encode_vector(std::vector<float>{1, 0})));
  }
  auto ex = load_knn_examples(c, 0, "");
  ASSERT_TRUE(ex) << ex.error();
  std::vector<std::string> order;
  for (const auto& e : *ex) order.push_back(*e.category_id);
  EXPECT_EQ(order, (std::vector<std::string>{"late", "early", "middle"}));
  // The vectors are identical, so all three tie and the first one loaded must stay first.
  auto near = nearest_neighbours(std::vector<float>{1, 0}, *ex);
  ASSERT_EQ(near.size(), 3u);
  EXPECT_EQ(*near[0].example->category_id, "late");
}

}  // namespace
}  // namespace ai::store
