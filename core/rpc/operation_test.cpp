/*
 * Checks the protocol's JSON rules from the outside, through text: which operations and request
 * envelopes are accepted, what values and error texts come out, and what the writers produce. Most
 * cases go through a small helper that parses text and decodes it in one go. One test sends every
 * kind through writer and decoder and back, which ties the member names of the two sides together.
 * The tests share no state and can run in any order.
 */
#include "rpc/operation.h"

#include <gtest/gtest.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>

#include "rpc/protocol.h"

namespace {

// Errors from parsing and from decoding come back through the same result, so a refused case alone
// does not tell which step refused it.
json::Result<rpc::Operation> decode(const std::string& text) {
  auto v = json::parse_text(text);
  if (!v) return std::unexpected(v.error());
  return rpc::decode_operation(*v);
}

// Only acceptance is checked here; values and error texts have tests of their own below.
TEST(OperationDecoding, AcceptsAndRefusesByTheProtocolsRules) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Some neighbours differ by one detail. 30 passes while 30.0 and 3e1 do not, although all three
  // are equal as numbers. 0 and 100000 minutes pass because decoding does not check the range. An
  // unknown "colour" inside the entry record is accepted, but beside it the same member refuses
  // the request. A null settings value passes, a missing one does not.
  const Case cases[] = {
      {R"({"kind":"hello"})", true},
      {R"({"kind":"hello","verbose":true})", false},
      {R"({"kind":"paths","kind":"paths"})", false},
      {R"({"timer":"t3","kind":"timerStart"})", true},
      {R"({"kind":"timerStart"})", false},
      {R"({"kind":"timerStart","timer":null})", false},
      {R"({"kind":"timerStart","timer":3})", false},
      {R"({"kind":"timerStart","timer":"a","timer":"b"})", false},
      {R"({"kind":"timerStart","timer":"t3","label":"x"})", false},
      {R"({"kind":"TimerStart","timer":"t3"})", false},
      {R"({"kind":"timerstart","timer":"t3"})", false},
      {R"({"kind":10,"timer":"t3"})", false},
      {R"({"kind":"focusStart"})", true},
      {R"({"kind":"focusStart","label":null})", true},
      {R"({"kind":"focusStart","label":""})", true},
      {R"({"kind":"focusStart","label":null,"label":null})", false},
      {R"({"kind":"trackIdle","minutes":30})", true},
      {R"({"kind":"trackIdle","minutes":30.0})", false},
      {R"({"kind":"trackIdle","minutes":"30"})", false},
      {R"({"kind":"trackIdle","minutes":-5})", false},
      {R"({"kind":"trackIdle","minutes":3e1})", false},
      {R"({"kind":"trackIdle","minutes":0})", true},
      {R"({"kind":"trackIdle","minutes":100000})", true},
      {R"({"kind":"entriesList","filter":{},"limit":4294967295})", true},
      {R"({"kind":"entriesList","filter":{},"limit":4294967296})", false},
      {R"({"kind":"entriesList","filter":{}})", false},
      {R"({"kind":"entriesList","filter":null,"limit":1})", false},
      {R"({"kind":"settingsSet","key":"theme","value":null})", true},
      {R"({"kind":"settingsSet","key":"theme"})", false},
      {R"({"kind":"entriesApprove","entries":[]})", true},
      {R"({"kind":"entriesApprove","entries":["a",null]})", false},
      {R"({"kind":"entriesApprove","entries":"a"})", false},
      {R"({"kind":"report","filter":{},"boundaries":[],"groupBy":"project"})", true},
      {R"({"kind":"report","filter":{},"boundaries":[0,1.5],"groupBy":"project"})", false},
      {R"({"kind":"entryCreate","entry":null})", false},
      {R"({"kind":"entryCreate","entry":{"startedAt":1,"endedAt":2,"description":"x","colour":"red"}})",
       true},
      {R"({"kind":"entryCreate","entry":{"startedAt":1,"endedAt":2,"description":"x"},"colour":"red"})",
       false},
      {R"({"kind":"status"})", false},
      {R"({"kind":"status","dayStart":0,"extra":1})", false},
      {R"({"kind":"appOpen","review":1})", false},
      {R"({"kind":"projectEdit","project":"a","patch":{"clientId":null}})", true},
      {R"("hello")", false},
      {R"(null)", false},
      {R"({"timer":"t3"})", false},
  };
  // A non-fatal check with the text attached, so one run lists every case that fails.
  for (const auto& c : cases) EXPECT_EQ(decode(c.text).has_value(), c.ok) << c.text;
}

TEST(OperationDecoding, KeepsPayloadValues) {
  auto op = decode(R"({"timer":"t3","kind":"timerRename","label":"Deep work"})");
  ASSERT_TRUE(op) << op.error();
  // Pins the kind's number as well as its type: 13 is the place of timerRename in both the variant
  // and the name table.
  ASSERT_EQ(op->index(), 13u);
  EXPECT_EQ(std::get<rpc::op::TimerRename>(*op).timer, "t3");
  EXPECT_EQ(std::get<rpc::op::TimerRename>(*op).label, "Deep work");

  auto focus = decode(R"({"kind":"focusStart"})");
  ASSERT_TRUE(focus);
  // A missing label must stay distinguishable from the empty one decoded next.
  EXPECT_FALSE(std::get<rpc::op::FocusStart>(*focus).label.has_value());
  auto empty = decode(R"({"kind":"focusStart","label":""})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<rpc::op::FocusStart>(*empty).label, std::optional<std::string>(""));

  // A record ignores unknown keys; its own key rules stay.
  auto edit = decode(R"({"kind":"entriesEdit","entries":["ab12"],"patch":{"categoryId":"","oops":[1]}})");
  ASSERT_TRUE(edit) << edit.error();
  // The empty string has to arrive as a present value, not as "no change", and the unknown "oops"
  // must not disturb it.
  EXPECT_EQ(std::get<rpc::op::EntriesEdit>(*edit).patch.category_id, std::optional<std::string>(""));
}

TEST(OperationDecoding, NamesTheFirstFault) {
  // A kind without members has its own wording, as there are no names to list.
  EXPECT_EQ(decode(R"({"kind":"hello","verbose":true})").error(),
            "unknown field `verbose`, there are no fields");
  // "label" is missing too, but the unknown `x` is what gets reported.
  EXPECT_EQ(decode(R"({"kind":"timerRename","timer":"a","x":1})").error(),
            "unknown field `x`, expected `timer` or `label`");
  EXPECT_EQ(decode(R"({"kind":"status"})").error(), "missing field `dayStart`");
  EXPECT_EQ(decode(R"({"kind":"trackIdle","minutes":-5})").error(),
            "invalid value: integer `-5`, expected u64");
}

// Every kind written by the writer decodes back to the same kind.
TEST(OperationDecoding, WriterOutputDecodesForEveryKind) {
  // These 15 kinds are spelled out to give them payloads worth checking, such as a cleared e-mail
  // or a negative sort. The loop below supplies the other 30.
  std::vector<rpc::Operation> ops = {
      rpc::op::Hello{},
      rpc::op::Status{.day_start = 5},
      rpc::op::FocusStart{},
      rpc::op::TimerRename{.timer = "t1", .label = "x"},
      rpc::op::EntriesList{.filter = {}, .limit = 10},
      rpc::op::EntryCreate{.entry = {.started_at = 1, .ended_at = 2, .description = "d"}},
      rpc::op::EntriesEdit{.entries = {"abcd"}, .patch = {.status = "pending"}},
      rpc::op::Report{.filter = {}, .boundaries = {1, 2, 3}, .group_by = "app"},
      rpc::op::ProjectCreate{.project = {.name = "P", .color = "#fff"}},
      rpc::op::ProjectEdit{.project = "P",
                           .patch = {.client_id = projects::Clearable<std::string>(std::nullopt),
                                     .hourly_rate = std::optional<double>(12.5)}},
      rpc::op::ClientCreate{.client = {.name = "C"}},
      rpc::op::ClientEdit{.client = "C", .patch = {.email = std::optional<std::string>()}},
      rpc::op::CategoryCreate{.category = {.name = "K", .color = "#000", .sort = -3}},
      rpc::op::CategoryEdit{.category = "K", .patch = {.archived = true}},
      rpc::op::SettingsSet{.key = "theme", .value = json::Value("light")},
  };
  // Default payloads are enough for the rest because decoding checks shape, not sense: an
  // entriesExport with an empty format still decodes.
  for (std::size_t i = 0; i < rpc::kOperationKinds; ++i)
    if (std::none_of(ops.begin(), ops.end(), [&](const auto& o) { return o.index() == i; })) {
      rpc::Operation o;
      // Default payloads of the remaining kinds still form valid requests.
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((I == i ? (o = rpc::Operation(std::in_place_index<I>), 0) : 0), ...);
      }
      (std::make_index_sequence<rpc::kOperationKinds>{});
      ops.push_back(o);
    }
  // Also catches a kind listed twice above, which would make the total 46.
  ASSERT_EQ(ops.size(), rpc::kOperationKinds);
  for (const auto& op : ops) {
    const std::string text = json::dump(rpc::operation_to_json(op));
    auto back = decode(text);
    // Has to be fatal, since the lines after it dereference the result.
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_EQ(back->index(), op.index()) << text;
    // Equal kinds would not reveal a lost or altered member; comparing the second text with the
    // first does.
    EXPECT_EQ(json::dump(rpc::operation_to_json(*back)), text);
  }
}

TEST(OperationWriting, PatchesLeaveOutOnlyUntouchedClearableFields) {
  // Only the hourly rate is touched. The expected text therefore lacks clientId, description,
  // aiHints, dueDate and budgetValue, while the fields that cannot be cleared appear as null.
  rpc::Operation edit =
      rpc::op::ProjectEdit{.project = "p", .patch = {.hourly_rate = std::optional<double>(90.0)}};
  EXPECT_EQ(json::dump(rpc::operation_to_json(edit)),
            R"({"kind":"projectEdit","project":"p","patch":{"name":null,"color":null,"status":null,)"
            R"("budgetKind":null,"budgetPeriod":null,"billableDefault":null,"hourlyRate":90.0}})");
  // The contrast: an entry patch has no clearable fields, so all seven keys appear even though
  // only the status is set.
  rpc::Operation entries = rpc::op::EntriesEdit{.entries = {"a"}, .patch = {.status = "pending"}};
  EXPECT_EQ(json::dump(rpc::operation_to_json(entries)),
            R"({"kind":"entriesEdit","entries":["a"],"patch":{"description":null,"categoryId":null,)"
            R"("projectId":null,"startedAt":null,"endedAt":null,"status":"pending","billable":null}})");
}

TEST(RequestParsing, EnvelopeRules) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The envelope is more lenient than the operation inside it: an extra "client" member is ignored
  // and surrounding whitespace is allowed, but text after the object is not. The version must be
  // an unsigned 32-bit integer, so 4294967295 passes and 4294967296 fails. An unknown kind fails
  // the whole parse, whatever the version says.
  const Case cases[] = {
      {R"({"protocolVersion":2,"operation":{"kind":"hello"}})", true},
      {" \t\r\n{\"protocolVersion\":2,\"operation\":{\"kind\":\"hello\"}} \n", true},
      {R"({"protocolVersion":2,"operation":{"kind":"hello"}} x)", false},
      {R"({"operation":{"kind":"hello"},"protocolVersion":2,"client":"kelo"})", true},
      {R"({"protocolVersion":2,"protocolVersion":2,"operation":{"kind":"hello"}})", false},
      {R"({"protocolVersion":-2,"operation":{"kind":"hello"}})", false},
      {R"({"protocolVersion":2.0,"operation":{"kind":"hello"}})", false},
      {R"({"protocolVersion":4294967296,"operation":{"kind":"hello"}})", false},
      {R"({"protocolVersion":4294967295,"operation":{"kind":"hello"}})", true},
      {R"({"protocolVersion":2})", false},
      {R"({"operation":{"kind":"hello"}})", false},
      {R"([2,{"kind":"hello"}])", false},
      {R"({"protocolVersion":1,"operation":{"kind":"nope"}})", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rpc::parse_request(c.text).has_value(), c.ok) << c.text;
  // Version 3 parses as well as 2 does: parsing reports the number and does not judge it. The
  // members also stand in reverse order here.
  auto r = rpc::parse_request(R"({"operation":{"kind":"status","dayStart":7},"protocolVersion":3})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->protocol_version, 3u);
  EXPECT_EQ(std::get<rpc::op::Status>(r->operation).day_start, 7u);
}

TEST(RequestWriting, KindFirstCompact) {
  // The comparison is exact, so it fixes the member order, with the version ahead of the
  // operation, as well as the absence of whitespace.
  rpc::Request r{.protocol_version = 2, .operation = rpc::op::TimerStart{.timer = "t3"}};
  EXPECT_EQ(rpc::write_request(r), R"({"protocolVersion":2,"operation":{"kind":"timerStart","timer":"t3"}})");
}

}  // namespace
