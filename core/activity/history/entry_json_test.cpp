/*
 * Pins the exact JSON text of entries and entry details. A shared sample entry is written through
 * the public functions, and the output is compared with raw string literals, whole or in
 * fragments, so key order, spacing, nulls and left-out keys all count. The later checks change the
 * same object and write it again to show the optional parts appearing and disappearing.
 */
#include "activity/history/entry_json.h"

#include <gtest/gtest.h>

#include "util/json_reader.h"

namespace {

// Project, invoice and deletion time stay unset to produce nulls, and the description has an
// accented letter and quotes to exercise escaping.
activity::TimeEntry sample_entry() {
  activity::TimeEntry e;
  e.id = "e1";
  e.started_at = 1000;
  e.ended_at = 2000;
  e.description = "Café \"notes\"";
  e.category_id = "c1";
  e.status = activity::EntryStatus::Approved;
  e.approved_by = "user";
  e.source = activity::EntrySource::Manual;
  e.billable = true;
  e.created_at = 10;
  e.updated_at = 20;
  e.description_origin = "user";
  return e;
}

TEST(TimeEntryJson, KeyOrderNullsAndOptionalAnnotations) {
  auto e = sample_entry();
  std::string out;
  commands::write_time_entry(e, out);
  // The whole text is compared, so a moved key or an added space fails. The accented letter stays
  // as it is, while the quotes gain backslashes.
  EXPECT_EQ(out,
            R"({"id":"e1","startedAt":1000,"endedAt":2000,"description":"Café \"notes\"","categoryId":"c1",)"
            R"("projectId":null,"status":"approved","approvedBy":"user","source":"manual","billable":true,)"
            R"("invoiceId":null,"createdAt":10,"updatedAt":20,"deletedAt":null,"descriptionOrigin":"user"})");

  // Annotated lists: "ai" holds only what is known; an empty state is {}.
  e.ai = ai::store::EntryAiState{};
  e.ai->state = "done";
  e.dominant_app = "Editor";
  auto j = json::dump(commands::time_entry_json(e));
  // The fragment ends with the object's closing brace, which proves that dominantApp is the last
  // key as well as present.
  EXPECT_NE(j.find(R"("descriptionOrigin":"user","ai":{"state":"done"},"dominantApp":"Editor"})"),
            std::string::npos)
      << j;
  // The members are state, category confidence and project confidence in that order. 0.5 and 0.25
  // are exact in binary, so they print without rounding digits.
  e.ai = ai::store::EntryAiState{std::nullopt, 0.5, 0.25};
  // Without the app, ai becomes the last member, and the fragment below can end with two closing
  // braces.
  e.dominant_app.reset();
  j = json::dump(commands::time_entry_json(e));
  EXPECT_NE(j.find(R"("ai":{"categoryConfidence":0.5,"projectConfidence":0.25}})"), std::string::npos) << j;
  e.ai = ai::store::EntryAiState{};
  EXPECT_NE(json::dump(commands::time_entry_json(e)).find(R"("ai":{}})"), std::string::npos);
}

TEST(TimeEntryJson, RepliesPassErrorsOn) {
  // A plain vector converts to a successful result, while std::unexpected in the lines below makes
  // a failed one.
  auto many = commands::reply_entries(std::vector<activity::TimeEntry>{sample_entry(), sample_entry()});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->size(), 2u);
  EXPECT_EQ(commands::reply_entries(std::unexpected(std::string("boom"))).error(), "boom");
  EXPECT_EQ(commands::reply_entry(std::unexpected(std::string("gone"))).error(), "gone");
  EXPECT_EQ((*commands::reply_entry(sample_entry()))["id"], "e1");
}

TEST(EntryDetailJson, MembersInOrderWithOptionalTail) {
  activity::EntryDetail d;
  d.entry = sample_entry();
  activity::Segment s;
  // The optional members stay unset, so the expected text has null for seven keys: label, endedAt,
  // appId, bundleId, url, domain and entryId.
  s.id = 7;
  s.app = "Editor";
  s.title = "main.cpp";
  s.kind = "activity";
  s.started_at = 1000;
  d.segments.push_back(s);
  // The percentage is set from the integer 100 but is a floating-point value, so it prints as
  // 100.0, unlike the duration.
  d.apps.push_back({.app = "Editor", .duration_ms = 1000, .percentage = 100});
  d.titles.push_back({.title = "main.cpp", .app = "Editor", .started_at = 1000, .duration_ms = 1000});
  // The payload holds JSON text, so the expected output shows its quotes escaped inside a string.
  d.events.push_back({.id = "ev",
                      .entry_id = "e1",
                      .kind = "undone",
                      .actor = "user",
                      .payload = R"({"action":"Edit"})",
                      .at = 5});
  ai::store::Suggestion sug;
  sug.id = "s1";
  sug.entry_id = "e1";
  sug.field = "category";
  sug.confidence = 0.75;
  sug.rationale = "Because";
  sug.signals.items.push_back({.kind = "app", .text = "Editor"});
  sug.signals.dominant = ai::store::Dominant{.kind = "app", .key = "ed", .label = "Editor", .share = 0.5};
  // An alternative without a value must leave out valueId and keep its confidence.
  sug.alternatives.push_back({.value_id = std::nullopt, .confidence = 0.1});
  sug.engine = "rules";
  sug.created_at = 3;
  d.suggestions.push_back(sug);

  const std::string body = commands::write_entry_detail(d);
  // Runs from segments to the closing brace of the whole object, so nothing may follow the
  // suggestions.
  const std::string tail =
      R"("segments":[{"id":7,"app":"Editor","title":"main.cpp","kind":"activity","label":null,)"
      R"("startedAt":1000,"endedAt":null,"reviewed":false,"appId":null,"bundleId":null,"url":null,)"
      R"("domain":null,"entryId":null}],"apps":[{"app":"Editor","durationMs":1000,"percentage":100.0}],)"
      R"("titles":[{"title":"main.cpp","app":"Editor","startedAt":1000,"durationMs":1000}],)"
      R"("events":[{"id":"ev","entryId":"e1","kind":"undone","actor":"user","payload":"{\"action\":\"Edit\"}","at":5}],)"
      R"("suggestions":[{"id":"s1","entryId":"e1","field":"category","confidence":0.75,"rationale":"Because",)"
      R"("signals":[{"kind":"app","text":"Editor"}],"dominant":{"kind":"app","key":"ed","label":"Editor","share":0.5},)"
      R"("alternatives":[{"confidence":0.1}],"engine":"rules","createdAt":3}]})";
  // rfind with position 0 looks at the very start alone, which makes this a starts-with test.
  ASSERT_EQ(body.rfind(R"({"entry":{"id":"e1",)", 0), 0u) << body;
  // Joining the end of the entry to the tail shows that segments follows it directly, with one
  // comma between.
  EXPECT_NE(body.find(R"("descriptionOrigin":"user"},)" + tail), std::string::npos) << body;
  // No rule offer and no job: the keys are left out, the lists are always there.
  EXPECT_EQ(body.find("ruleSuggestion"), std::string::npos);
  EXPECT_EQ(body.find("\"job\""), std::string::npos);
  // The object is put together as text, so parsing it catches a stray comma or brace that the
  // fragments could miss.
  EXPECT_TRUE(json::parse(body));

  // With the lists emptied, the text below must still show both keys with [].
  d.events.clear();
  d.suggestions.clear();
  // The fifth value is unset and has no key in the expected text; the 3 comes out as corrections.
  d.rule_suggestion = ai::store::RuleSuggestion{"project", "app", "ed", "Editor", std::nullopt, 3};
  d.job = ai::store::ClassifyJobState{
      .state = ai::store::JobState::Failed, .attempts = 2, .last_error = "timeout"};
  const std::string with_tail = commands::write_entry_detail(d);
  EXPECT_NE(
      with_tail.find(R"("events":[],"suggestions":[],"ruleSuggestion":{"field":"project","matchKind":"app",)"
                     R"("pattern":"ed","label":"Editor","corrections":3},)"
                     R"("job":{"state":"failed","attempts":2,"lastError":"timeout"}})"),
      std::string::npos)
      << with_tail;
}

}  // namespace
