/*
 * Checks which JSON texts decode into entry patches and manual entries, and the exact error text
 * for those that do not. Small helpers turn a text into a decode result and a result into a
 * comparable string, and tables of cases run through them. Accepted inputs are compared with whole
 * structs, so a value landing in the wrong member shows up too.
 */
#include "activity/history/entry_payloads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using activity::NewTimeEntry;
using activity::UpdateTimeEntry;

json::Result<UpdateTimeEntry> patch(const std::string& text) {
  return json::from_text<UpdateTimeEntry>(text);
}
json::Result<NewTimeEntry> entry(const std::string& text) { return json::from_text<NewTimeEntry>(text); }

// An input that decodes against expectation gives a marker text, so the comparison fails readably
// and error() is never called on a success.
std::string failure(const auto& r) { return r ? std::string("(decoded)") : r.error(); }

TEST(UpdateTimeEntryDecoding, KeepsClearsAndSetsFields) {
  // null keeps like absence; an empty text is a value (it clears the link later).
  EXPECT_EQ(patch(R"({"categoryId":null})").value(), UpdateTimeEntry{});
  // An optional holding an empty text differs from an unset one, and this difference is what
  // separates clearing a link from leaving it alone.
  EXPECT_EQ(patch(R"({"categoryId":""})").value(), (UpdateTimeEntry{.category_id = ""}));
  EXPECT_EQ(patch("{}").value(), UpdateTimeEntry{});
  EXPECT_EQ(patch(R"({"description":null,"categoryId":null,"projectId":null,"startedAt":null,)"
                  R"("endedAt":null,"status":null,"billable":null})")
                .value(),
            UpdateTimeEntry{});
  // The largest unsigned value decodes; refusing it as a time is left to the edit itself. The
  // unknown key colour appears twice without harm, as repeats are refused for known keys only.
  EXPECT_EQ(patch(R"({"description":"x","startedAt":5,"endedAt":18446744073709551615,"billable":true,)"
                  R"("colour":"red","colour":"blue"})")
                .value(),
            (UpdateTimeEntry{
                .description = "x", .started_at = 5, .ended_at = 18446744073709551615ull, .billable = true}));
  // The values have no names here, so the comparison proves that position alone leads each one to
  // its member.
  EXPECT_EQ(patch(R"(["d","c","p",1,2,"pending",false])").value(), (UpdateTimeEntry{.description = "d",
                                                                                    .category_id = "c",
                                                                                    .project_id = "p",
                                                                                    .started_at = 1,
                                                                                    .ended_at = 2,
                                                                                    .status = "pending",
                                                                                    .billable = false}));
  // Seven nulls give the same patch as an empty object.
  EXPECT_EQ(patch("[null,null,null,null,null,null,null]").value(), UpdateTimeEntry{});
}

TEST(UpdateTimeEntryDecoding, RefusalTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The wording depends on how the number was read. -5 is an integer out of range, so its value is
  // invalid; 1.5 has the wrong type. 18446744073709551616 is one above the largest unsigned value,
  // so it is read as floating point and reported as a type error. Six and eight array values also
  // get different texts.
  const Case cases[] = {
      {R"({"description":"a","description":"a"})", "duplicate field `description`"},
      {R"({"startedAt":-5})", "invalid value: integer `-5`, expected u64"},
      {R"({"startedAt":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"startedAt":"12"})", "invalid type: string \"12\", expected u64"},
      {R"({"endedAt":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"billable":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"status":3})", "invalid type: integer `3`, expected a string"},
      {R"(["d","c","p",1,2,"pending"])", "invalid length 6, expected struct UpdateTimeEntry with 7 elements"},
      {R"(["d","c","p",1,2,"pending",true,8])", "invalid length 8, expected fewer elements in array"},
      {R"("patch")", "invalid type: string \"patch\", expected struct UpdateTimeEntry"},
  };
  // Streaming the input names the failing case, since the whole table shares this one line.
  for (const auto& c : cases) EXPECT_EQ(failure(patch(c.text)), c.error) << c.text;
}

TEST(NewTimeEntryDecoding, DefaultsAndPositions) {
  // The baseline that several spellings below must equal: no category, project or billable, and
  // review false.
  const NewTimeEntry minimal{.started_at = 1, .ended_at = 2, .description = "d"};
  EXPECT_EQ(entry(R"({"startedAt":1,"endedAt":2,"description":"d","colour":"red"})").value(), minimal);
  // A null billable stays unset and is not turned into false by the decoder.
  EXPECT_EQ(
      entry(R"({"startedAt":1,"endedAt":2,"description":"d","billable":null,"categoryId":null})").value(),
      minimal);
  // Six values are enough, because the missing seventh is review, which falls back to false.
  EXPECT_EQ(entry(R"([1,2,"d",null,null,null])").value(), minimal);
  EXPECT_EQ(entry(R"([1,2,"d","c","p",true,true])").value(), (NewTimeEntry{.started_at = 1,
                                                                           .ended_at = 2,
                                                                           .description = "d",
                                                                           .category_id = "c",
                                                                           .project_id = "p",
                                                                           .billable = true,
                                                                           .review = true}));
  // The decoder does not compare the times: a start far after the end passes here, as does an
  // empty description. Both are judged when the entry is created.
  EXPECT_EQ(entry(R"({"startedAt":18446744073709551615,"endedAt":0,"description":""})").value().started_at,
            18446744073709551615ull);
}

TEST(NewTimeEntryDecoding, RefusalTexts) {
  struct Case {
    const char* text;
    const char* error;
  };
  // When several fields are missing, the first in key order is named: a lone description reports
  // startedAt, although endedAt is missing too. Five array values are too few, since six is the
  // minimum, yet the text speaks of 7 elements. A null review is refused where a null billable is
  // accepted.
  const Case cases[] = {
      {R"({"startedAt":1})", "missing field `endedAt`"},
      {R"({"description":"d"})", "missing field `startedAt`"},
      {R"({"startedAt":1,"endedAt":2,"description":null})", "invalid type: null, expected a string"},
      {R"({"startedAt":null,"endedAt":2,"description":"d"})", "invalid type: null, expected u64"},
      {R"({"startedAt":1,"endedAt":2,"description":"d","review":null})",
       "invalid type: null, expected a boolean"},
      {R"({"startedAt":1,"startedAt":1,"endedAt":2,"description":"d"})", "duplicate field `startedAt`"},
      {R"({"startedAt":-1,"endedAt":2,"description":"d"})", "invalid value: integer `-1`, expected u64"},
      {R"([1,2,"d",null,null])", "invalid length 5, expected struct NewTimeEntry with 7 elements"},
      {R"([1,2,"d",null,null,null,false,1])", "invalid length 8, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct NewTimeEntry"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(entry(c.text)), c.error) << c.text;
}

TEST(EntryPayloadKeys, LookupMarksOtherKeysIgnored) {
  // Positions count from zero, so the last of seven keys is 6.
  EXPECT_EQ(UpdateTimeEntry::lookup_field("billable"), 6u);
  // review belongs to new entries alone; in a patch it is an unknown key and is ignored.
  EXPECT_EQ(UpdateTimeEntry::lookup_field("review"), std::nullopt);
  EXPECT_EQ(NewTimeEntry::lookup_field("review"), 6u);
  // Letter case matters, so a capitalised key is treated as unknown.
  EXPECT_EQ(NewTimeEntry::lookup_field("StartedAt"), std::nullopt);
}

TEST(EntryFilterDecoding, SharedReaderDefaults) {
  // parse gives a result of its own, and value() takes out the JSON that the decoder needs.
  auto f = commands::decode_entry_filter(json::parse("{}").value());
  ASSERT_TRUE(f) << f.error();
  // An empty object gives the same filter as a default-constructed one, so no filter key is
  // required.
  EXPECT_EQ(*f, activity::EntryFilter{});
  // A negative endMs is refused by the decoder itself.
  EXPECT_FALSE(commands::decode_entry_filter(json::parse(R"({"endMs":-1})").value()));
}

}  // namespace
