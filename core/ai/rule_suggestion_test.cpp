/*
 * Runs the offer and the answer against a test database filled through the same insert functions
 * the rules and suggestions use. A typical case stores corrected entries, asks for the offer of
 * one of them, then applies or alters that offer and reads the rules table back. Entries a and b
 * usually serve as the two approved corrections, and "this" as the pending entry that shows the
 * offer. The last test needs no database and covers only the JSON form.
 */
#include "ai/rule_suggestion.h"

#include <gtest/gtest.h>

#include "projects/catalog_test_support.h"
#include "projects/rules.h"
#include "testing/test_db.h"

namespace ai::store {
namespace {

using catalog_testing::EntryRow;
using catalog_testing::must;

// GoogleTest builds a new fixture for each TEST_F, so entries, rules and the clock do not carry
// over between tests.
class RuleSuggestionTest : public ::testing::Test {
 protected:
  db::Connection& conn() { return db_.conn(); }

  // An entry whose category is `category`; its category suggestion said
  // `suggested` for time mostly in `app`, and the user's answer was `outcome`.
  void corrected_entry(const std::string& id, const std::string& status, const std::string& category,
                       std::optional<std::string> suggested, std::optional<std::string> outcome,
                       const std::string& app = "com.figma.Desktop") {
    catalog_testing::insert_entry(conn(), EntryRow{.id = id, .category_id = category, .status = status});
    ScoredSuggestion s;
    s.value_id = std::move(suggested);
    s.confidence = 0.7;
    s.tier = "model";
    s.engine = "full";
    // Label and share are fixed; the app key alone decides whether two entries have the same
    // dominant.
    const Dominant dominant{.kind = "app", .key = app, .label = "Figma", .share = 0.8};
    // The clock moves on with each call, 1001, 1002 and so on, so no two suggestions of a test are
    // given the same time.
    auto r = insert_suggestion(conn(), id, SuggestionField::Category, s, dominant, "1", outcome, ++clock_);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(r.has_value()) << r.error();
  }

  // Passes no project, so the helper can only bring back category offers.
  std::optional<RuleSuggestion> offer_for(const std::string& id, const std::string& category) {
    auto latest = latest_suggestions(conn(), id);
    EXPECT_TRUE(latest.has_value());
    auto r = suggest_rule_for_entry(conn(), id, category, std::nullopt,
                                    latest.value_or(std::vector<Suggestion>{}));
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void. An error also comes
    // back as no offer, but the failure is recorded by then.
    EXPECT_TRUE(r.has_value()) << r.error();
    return r.value_or(std::nullopt);
  }

  // A failed query gives -1, so it cannot pass for an empty table.
  std::int64_t count_rules() {
    return conn().query_value<std::int64_t>("SELECT COUNT(*) FROM rules").value_or(-1);
  }

  std::int64_t clock_ = 1000;
  testing_support::TestDb db_;
};

TEST_F(RuleSuggestionTest, OfferNeedsTwoOtherApprovedCorrections) {
  corrected_entry("other-1", "approved", "design", "email", "changed");
  corrected_entry("this", "pending", "design", "email", std::nullopt);
  // One other approved correction plus this entry makes 2, below the 3 needed.
  EXPECT_EQ(offer_for("this", "design"), std::nullopt);

  // A rejected suggestion counts like a changed one, which brings the total to 2 + 1 = 3.
  corrected_entry("other-2", "approved", "design", "email", "rejected");
  // Entries that do not support it: pending, other final value, same value
  // suggested, another app.
  corrected_entry("pending", "pending", "design", "email", "changed");
  corrected_entry("elsewhere", "approved", "meetings", "email", "changed");
  corrected_entry("kept", "approved", "design", "design", "changed");
  corrected_entry("other-app", "approved", "design", "email", "changed", "com.other");

  // The four entries just added must leave the count at 3; if a filter in approved_corrections
  // were lost, corrections would come out higher.
  const auto offer = offer_for("this", "design");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(*offer, (RuleSuggestion{.field = "category",
                                    .match_kind = "app",
                                    .pattern = "com.figma.Desktop",
                                    .label = "Figma",
                                    .value_id = "design",
                                    .corrections = 3}));
  // ordered_json keeps insertion order, so comparing the text also pins the order of the keys.
  EXPECT_EQ(offer->to_json().dump(),
            R"({"field":"category","matchKind":"app","pattern":"com.figma.Desktop","label":"Figma",)"
            R"("valueId":"design","corrections":3})");
}

TEST_F(RuleSuggestionTest, NoOfferWithoutACorrection) {
  // These two already meet the threshold, so the missing offers below can only come from the entry
  // itself not being corrected.
  corrected_entry("other-1", "approved", "design", "email", "changed");
  corrected_entry("other-2", "approved", "design", "email", "changed");
  corrected_entry("accepted", "approved", "design", "design", "accepted");
  corrected_entry("open", "pending", "design", "design", std::nullopt);
  EXPECT_EQ(offer_for("accepted", "design"), std::nullopt);
  EXPECT_EQ(offer_for("open", "design"), std::nullopt);
  // Same suggested value, but the user changed it away and back.
  corrected_entry("back", "approved", "design", "design", "changed");
  // The suggested and current values are equal here, so it is the "changed" outcome alone that
  // makes corrected() true.
  EXPECT_TRUE(offer_for("back", "design").has_value());
  // No current value for the field: nothing to make a rule of.
  EXPECT_EQ(suggest_rule_for_entry(conn(), "back", std::nullopt, std::nullopt,
                                   latest_suggestions(conn(), "back").value())
                .value(),
            std::nullopt);
}

TEST_F(RuleSuggestionTest, ExistingRulesEndTheOffer) {
  for (const char* id : {"a", "b"}) corrected_entry(id, "approved", "design", "email", "changed");
  corrected_entry("this", "pending", "design", "email", std::nullopt);

  // A rule for the same app that sets only the project leaves the offer.
  ASSERT_TRUE(projects::insert_rule(conn(), "app", "com.figma.Desktop", std::nullopt, std::string("p1"), true,
                                    "manual", 1)
                  .has_value());
  // rule_exists looks at category_id for a category offer, and this rule leaves that column NULL.
  EXPECT_TRUE(offer_for("this", "design").has_value());

  // One in another letter case for the category ends it.
  ASSERT_TRUE(projects::insert_rule(conn(), "app", "COM.FIGMA.DESKTOP", std::string("x"), std::nullopt, true,
                                    "manual", 1)
                  .has_value());
  // The rule names category x, not design: what ends the offer is that a category is set for the
  // app, whichever it is.
  EXPECT_EQ(offer_for("this", "design"), std::nullopt);
}

TEST_F(RuleSuggestionTest, DeclinedOfferNeverComesBack) {
  for (const char* id : {"a", "b"}) corrected_entry(id, "approved", "design", "email", "changed");
  corrected_entry("this", "pending", "design", "email", std::nullopt);
  const auto offer = offer_for("this", "design");
  ASSERT_TRUE(offer.has_value());
  ASSERT_TRUE(apply_rule_suggestion(conn(), *offer, false, 50).has_value());
  // The declined rule is stored disabled, and rule_exists does not look at enabled, so it still
  // blocks the offer.
  EXPECT_EQ(offer_for("this", "design"), std::nullopt);

  auto st = conn().query(
      "SELECT match_kind, pattern, category_id, project_id, enabled, origin, created_at FROM rules");
  ASSERT_TRUE(st.has_value());
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->get<std::string>(0), "app");
  EXPECT_EQ(st->get<std::string>(1), "com.figma.Desktop");
  // The value of a category offer lands in category_id, and project_id stays NULL.
  EXPECT_EQ(st->get<std::optional<std::string>>(2), "design");
  EXPECT_EQ(st->get<std::optional<std::string>>(3), std::nullopt);
  EXPECT_FALSE(st->get<bool>(4));
  EXPECT_EQ(st->get<std::string>(5), "dismissed");
  // The time handed to apply_rule_suggestion becomes the rule's created_at.
  EXPECT_EQ(st->get<std::int64_t>(6), 50);
}

TEST_F(RuleSuggestionTest, AcceptedOfferIsCheckedAgainstTheStoredCorrections) {
  for (const char* id : {"a", "b"}) corrected_entry(id, "approved", "design", "email", "changed");
  corrected_entry("this", "pending", "design", "email", std::nullopt);
  // value() throws when there is no offer, which fails the test before the altered copies are
  // made.
  const RuleSuggestion offer = offer_for("this", "design").value();

  RuleSuggestion other_value = offer;
  other_value.value_id = "billing";
  RuleSuggestion other_app = offer;
  other_app.pattern = "com.bank.App";
  RuleSuggestion no_value = offer;
  no_value.value_id.reset();
  RuleSuggestion other_field = offer;
  other_field.field = "project";
  // Each copy differs from the real offer in one part and still passes the field and kind checks,
  // so the refusal comes from offer_stands. No entry has billing, none has the other app as its
  // dominant, a missing value is refused at once, and no project suggestion is stored.
  for (const auto& forged : {other_value, other_app, no_value, other_field}) {
    EXPECT_EQ(apply_rule_suggestion(conn(), forged, true, 60).error(), kRuleSuggestionGone)
        << forged.to_json().dump();
  }
  EXPECT_EQ(count_rules(), 0);

  RuleSuggestion inflated = offer;
  inflated.corrections = 99;  // the count is shown, never trusted
  inflated.label = "whatever";
  // offer_stands works from field, kind, pattern and value and counts the corrections anew, so a
  // wrong count or label does not stop the acceptance.
  ASSERT_TRUE(apply_rule_suggestion(conn(), inflated, true, 70).has_value());
  auto st = conn().query("SELECT category_id, enabled, origin, priority FROM rules");
  ASSERT_TRUE(st.has_value() && st->step().value());
  EXPECT_EQ(st->get<std::string>(0), "design");
  EXPECT_TRUE(st->get<bool>(1));
  EXPECT_EQ(st->get<std::string>(2), "suggested");
  // Priority 0 puts the rule above an app default, which load_classification_rules gives -1, when
  // both are equally specific.
  EXPECT_EQ(st->get<std::int64_t>(3), 0);

  // Once a rule exists the offer is gone, so a second accept writes nothing.
  EXPECT_EQ(apply_rule_suggestion(conn(), offer, true, 80).error(), kRuleSuggestionGone);
  EXPECT_EQ(count_rules(), 1);
}

TEST_F(RuleSuggestionTest, AcceptStandsWhenTheOfferingEntryIsApprovedToo) {
  // Here the entry showing the offer is itself approved, unlike the pending one in the other
  // tests.
  for (const char* id : {"a", "b", "c"}) corrected_entry(id, "approved", "design", "email", "changed");
  const RuleSuggestion offer = offer_for("c", "design").value();
  // c is left out of its own count: a and b, plus c, make 3.
  EXPECT_EQ(offer.corrections, 3u);
  // approved_corrections now returns all three entries, and offer_stands subtracts the one it is
  // looking at: 3 - 1 + 1 = 3, the same count as in the offer.
  EXPECT_TRUE(apply_rule_suggestion(conn(), offer, true, 60).has_value());
}

TEST_F(RuleSuggestionTest, RefusesOtherFieldsAndKindsBeforeWriting) {
  RuleSuggestion s{.field = "category",
                   .match_kind = "title_regex",
                   .pattern = ".*",
                   .label = "x",
                   .value_id = "design",
                   .corrections = 3};
  // These calls decline the offer, which shows that the field and kind checks are not limited to
  // acceptances.
  EXPECT_EQ(apply_rule_suggestion(conn(), s, false, 1).error(), "unsupported rule kind title_regex");
  s.match_kind = "app";
  // The kind is valid by now, so the error can only be about the field.
  s.field = "client";
  EXPECT_EQ(apply_rule_suggestion(conn(), s, false, 1).error(), "unknown suggestion field client");
  EXPECT_EQ(count_rules(), 0);
}

TEST_F(RuleSuggestionTest, UnreadableSignalsCountAsNoDominant) {
  for (const char* id : {"a", "b"}) corrected_entry(id, "approved", "design", "email", "changed");
  corrected_entry("this", "pending", "design", "email", std::nullopt);
  // Only b is left as support, so the count falls to 1 + 1 = 2. offer_for also expects a
  // successful result, so the malformed text must not turn into a query error.
  must(conn().exec("UPDATE suggestions SET signals = '{not json' WHERE entry_id = 'a'"));
  EXPECT_EQ(offer_for("this", "design"), std::nullopt);
}

TEST(RuleSuggestionJson, ReadsKeysInAnyOrder) {
  const auto s = json::from_text<RuleSuggestion>(
      R"({"corrections":4,"label":"Figma","pattern":"com.figma.Desktop","matchKind":"app","field":"project"})");
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->value_id, std::nullopt);
  EXPECT_EQ(s->corrections, 4u);
  // The input had its keys in another order; the output follows to_json, and the absent valueId
  // stays absent.
  EXPECT_EQ(
      s->to_json().dump(),
      R"({"field":"project","matchKind":"app","pattern":"com.figma.Desktop","label":"Figma","corrections":4})");
  EXPECT_EQ(
      json::from_text<RuleSuggestion>(R"({"field":"project","matchKind":"app","pattern":"p","label":"l"})")
          .error(),
      "missing field `corrections`");
  // corrections is unsigned, so a negative number has to be refused rather than wrapped to a large
  // count.
  EXPECT_FALSE(json::from_text<RuleSuggestion>(
                   R"({"field":"project","matchKind":"app","pattern":"p","label":"l","corrections":-1})")
                   .has_value());
}

}  // namespace
}  // namespace ai::store
