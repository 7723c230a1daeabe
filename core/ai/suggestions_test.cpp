/*
 * Checks how a suggestion's evidence becomes column text, how that text is read back, and which
 * stored row is answered for each field. The first tests work on strings alone; the last one
 * writes through insert_suggestion or raw test rows and reads through latest_suggestions. The
 * column texts are compared byte for byte, so a change of key order or number format fails here.
 * Broken evidence must read as empty, while a broken plain column must fail the read.
 */
#include "ai/suggestions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace {

namespace store = ai::store;
using store::Alternative;
using store::Dominant;
using store::Signal;

TEST(SuggestionJson, StoredForms) {
  EXPECT_EQ(store::stored_signals_text(std::nullopt, {}), R"({"dominant":null,"items":[]})");
  EXPECT_EQ(store::alternatives_text({}), "[]");
  Dominant d{"app", "com.example.editor", "Editor", 0.75};
  EXPECT_EQ(store::stored_signals_text(d, {{"rule", "matched \"x\""}}),
            R"({"dominant":{"key":"com.example.editor","kind":"app","label":"Editor","share":0.75},)"
            R"("items":[{"kind":"rule","text":"matched \"x\""}]})");
  // JSON has no NaN or infinity, so a non-finite share comes out as null and the text stays valid
  // JSON. Such a text does not give the same number back.
  d.share = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(store::dominant_to_json(d).dump(),
            R"({"key":"com.example.editor","kind":"app","label":"Editor","share":null})");
  // An absent value leaves its key out instead of writing null, and a confidence above 1 is
  // written as it stands: 2.0 is not cut to 1.0.
  EXPECT_EQ(store::alternatives_text({{std::nullopt, 0.25}, {"p1", 2.0}, {"p2", INFINITY}}),
            R"([{"confidence":0.25},{"valueId":"p1","confidence":2.0},{"valueId":"p2","confidence":null}])");
}

// Reading is all or nothing: one bad signal, a repeated key at any depth or trailing text drops
// the whole evidence, including the parts that were well formed.
TEST(SuggestionJson, TolerantReading) {
  const Dominant d{"domain", "example.com", "example.com", 1};
  struct Case {
    const char* text;
    store::StoredSignals expected;
  };
  // The first case has its keys in another order than the writer uses and a whole-number share,
  // and still reads in full. Unknown keys are allowed too, but the last case shows that their
  // contents must also be free of duplicates.
  const Case cases[] = {
      {R"({"items":[{"text":"b","kind":"a"}],"dominant":{"share":1,"label":"example.com","kind":"domain","key":"example.com"}})",
       {{{"a", "b"}}, d}},
      {R"({"extra":5})", {}},
      {R"({"dominant":null,"items":[]})", {}},
      {"not json", {}},
      {R"({"items":[{"kind":"a"}]})", {}},                        // a signal without text
      {R"({"items":[],"items":[]})", {}},                         // duplicate key
      {R"({"items":[{"kind":"a","text":"b","kind":"c"}]})", {}},  // duplicate inside a signal
      {R"({"dominant":{"kind":"app","key":"k","label":"l","share":"1"}})", {}},
      {R"({"items":[{"kind":"a","text":"b"}]} x)", {}},
      // A byte-order mark is not white space.
      {"\xEF\xBB\xBF{\"items\":[{\"kind\":\"a\",\"text\":\"b\"}]}", {}},
      {R"({"items":[{"kind":"a","text":"b"}],"extra":{"k":1,"k":2}})", {}},  // duplicate in a skipped value
  };
  // Streams the input text, since all cases share this one line and a failure would otherwise not
  // tell which case broke.
  for (const auto& c : cases) EXPECT_EQ(store::parse_stored_signals(c.text), c.expected) << c.text;

  // An explicit null reads like the absent key that the writer produces, and the order of the keys
  // does not matter.
  EXPECT_EQ(
      store::parse_alternatives(R"([{"valueId":null,"confidence":1},{"confidence":0.5,"valueId":"p"}])"),
      (std::vector<Alternative>{{std::nullopt, 1}, {"p", 0.5}}));
  // The confidence is required: an element without it empties the list rather than counting as 0.
  EXPECT_TRUE(store::parse_alternatives(R"([{"valueId":"p"}])").empty());
  EXPECT_TRUE(store::parse_alternatives("{}").empty());
  EXPECT_TRUE(store::parse_alternatives("\xEF\xBB\xBF[{\"confidence\":1}]").empty());
  EXPECT_TRUE(store::parse_alternatives(R"([{"confidence":1,"confidence":2}])").empty());
}

// An empty text takes its separator with it, so three signals with an empty middle one give a
// single dot. Upper-casing works on the first character, not the first byte, and may lengthen the
// text: sharp s becomes two letters, while a later accented letter stays lower-case.
TEST(SuggestionJson, Rationale) {
  struct Case {
    std::vector<Signal> signals;
    const char* rationale;
  };
  const Case cases[] = {
      {{}, ""},
      {{{"a", ""}}, ""},
      {{{"rule", "matched editor"}, {"x", ""}, {"knn", "similar to yesterday"}},
       "Matched editor \u00b7 similar to yesterday"},
      {{{"a", "42 minutes"}}, "42 minutes"},
      {{{"a", "\u00dfig"}}, "SSig"},
      {{{"a", "\u00e9t\u00e9"}}, "\u00c9t\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(store::build_rationale(c.signals), c.rationale);
}

TEST(Suggestions, WriteAndReadTheLatestPerField) {
  testing_support::TestDb db;
  auto& c = db.conn();
  store::ScoredSuggestion cat{"c1", 0.8, 0.7, "model", "full", {{"rule", "matched"}}, {{"c2", 0.1}}};
  Dominant d{"app", "Editor", "Editor", 0.5};
  auto first =
      store::insert_suggestion(c, "e1", store::SuggestionField::Category, cat, d, "v1", std::nullopt, 100);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 36u);
  cat.value_id = "c3";
  auto newer = store::insert_suggestion(c, "e1", store::SuggestionField::Category, cat, std::nullopt, "v2",
                                        std::string("auto"), 200);
  // Its time, 150, lies before the newer category row's 200. It must still be answered, because
  // the newest row is chosen within each field and not over the whole entry.
  store::ScoredSuggestion project{std::nullopt, 0.4, 0.4, "rule", "rules", {}, {}};
  ASSERT_TRUE(store::insert_suggestion(c, "e1", store::SuggestionField::Project, project, std::nullopt, "v2",
                                       std::nullopt, 150));

  auto latest = store::latest_suggestions(c, "e1");
  ASSERT_TRUE(latest) << latest.error();
  ASSERT_EQ(latest->size(), 2u);
  const auto& s = (*latest)[0];
  EXPECT_EQ(s.id, *newer);
  EXPECT_EQ(s.field, "category");
  EXPECT_EQ(s.value_id, "c3");
  EXPECT_EQ(s.rationale, "Matched");
  EXPECT_EQ(s.signals.items, (std::vector<Signal>{{"rule", "matched"}}));
  // The older category row had a dominant and the newer one has none; evidence is not carried over
  // from a replaced row.
  EXPECT_FALSE(s.signals.dominant);
  EXPECT_EQ(s.alternatives, (std::vector<Alternative>{{"c2", 0.1}}));
  EXPECT_EQ(s.outcome, "auto");
  EXPECT_EQ(s.model_version, "v2");
  EXPECT_EQ(s.created_at, 200);
  EXPECT_EQ((*latest)[1].field, "project");
  EXPECT_EQ((*latest)[1].value_id, std::nullopt);
  EXPECT_EQ((*latest)[1].rationale, "");

  // A project-only entry, rows of one millisecond, deleted rows and unreadable evidence.
  testing_support::add_suggestion(c, "p-a", "e2", "project", 0.1, 50);
  testing_support::add_suggestion(c, "p-b", "e2", "project", 0.2, 50);
  testing_support::add_suggestion(c, "p-new", "e2", "project", 0.3, 60);
  // p-new has the greatest time, 60, but is deleted, so the choice falls back to the two rows at
  // 50. The second statement spoils the evidence of every e2 row, so whichever row is chosen has
  // unreadable columns.
  ASSERT_TRUE(
      c.exec("UPDATE suggestions SET deleted_at = 1 WHERE id = 'p-new';"
             "UPDATE suggestions SET signals = 'garbage', alternatives = '[' WHERE entry_id = 'e2'"));
  auto e2 = store::latest_suggestions(c, "e2").value();
  ASSERT_EQ(e2.size(), 1u);
  EXPECT_EQ(e2[0].created_at, 50);
  EXPECT_EQ(e2[0].id, "p-a") << "of one millisecond, the first written stands, as approval decides";
  EXPECT_TRUE(e2[0].signals.items.empty());
  EXPECT_TRUE(e2[0].alternatives.empty());

  // SQLite keeps a text that is no number as text even in a numeric column. Unlike the JSON
  // evidence, a confidence of the wrong type makes the whole read fail instead of turning into 0.
  ASSERT_TRUE(c.exec("UPDATE suggestions SET confidence = 'high' WHERE entry_id = 'e1'"));
  EXPECT_FALSE(store::latest_suggestions(c, "e1"));
}

}  // namespace
