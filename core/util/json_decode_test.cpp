/*
 * Checks typed JSON decoding from text to record and back, comparing failure texts word for word
 * because callers show them to users. Each case starts as JSON text, is parsed into a Value and
 * then decoded, so the tests also depend on how the reader classifies numbers. Two small
 * enumerations and two records, one nested in a list of the other, stand in for real settings.
 * Table-driven cases cover failures, and the later tests cover accepted input, the three states of
 * a patch field and a full write and read cycle.
 */
#include "util/json_decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "util/try.h"

namespace {

// A text that does not parse marks the test as failed but does not stop it: the caller goes on
// with a null Value, so a second mismatch may follow from the same bad text.
json::Value value(std::string_view text) {
  auto v = json::parse(text);
  if (!v) ADD_FAILURE() << text << ": " << v.error().to_string();
  return v ? *v : json::Value();
}

// A successful decode answers "(decoded)", which equals none of the expected texts, so a case that
// wrongly succeeds shows up as a plain string mismatch.
template <class T>
std::string failure(std::string_view text) {
  auto r = json::decode<T>(value(text));
  return r ? std::string("(decoded)") : r.error();
}

enum class Shade { rounded, sharper };
// The order here is the order in which the words are listed in "unknown variant" texts.
constexpr std::array<json::Variant<Shade>, 2> kShades{
    {{"rounded", Shade::rounded}, {"sharper", Shade::sharper}}};
// Must stay in the same namespace as the enumeration: the decoder finds it by argument-dependent
// lookup and uses the argument for its type alone.
const auto& json_variants(Shade) { return kShades; }

enum class Corner { topLeft, topCenter, bottomRight };
// Two words share the value topCenter. Both are read, but the read-only one is skipped when
// writing, even though it comes first in the table. It is still listed among the expected words of
// a failure.
constexpr std::array<json::Variant<Corner>, 4> kCorners{{{"topLeft", Corner::topLeft},
                                                         {"centerMiddle", Corner::topCenter, true},
                                                         {"topCenter", Corner::topCenter},
                                                         {"bottomRight", Corner::bottomRight}}};
const auto& json_variants(Corner) { return kCorners; }

// A record shaped like the settings: required, optional, defaulted and
// three-state fields, a nested record and a list.
struct Day {
  bool enabled = false;
  std::string start;
  std::string end;
  bool operator==(const Day&) const = default;

  // The declaration order matters twice: it gives the positions of values in the array form, and
  // it decides which missing field is reported first. The record keeps references to the members
  // of `d`, so they must outlive the call to read.
  static json::Result<Day> from_value(const json::Value& v) {
    Day d;
    TRY(json::Record("struct Day")
            .required("enabled", d.enabled)
            .required("start", d.start)
            .required("end", d.end)
            .read(v));
    return d;
  }
};

struct Prefs {
  std::uint8_t percent = 95;
  std::optional<std::string> note;
  // Declared as defaulted rather than optional, since leaving the key out must keep the Absent
  // state, while a null in the text is decoded to Null.
  json::Patch<std::string> category;
  Shade shape = Shade::rounded;
  Corner corner = Corner::bottomRight;
  std::vector<Day> days;
  std::int64_t sort = 0;
  bool operator==(const Prefs&) const = default;

  // Of the seven fields only `note` must have its position filled in an array; the others may fall
  // off the end and keep the initial values of the struct.
  static json::Result<Prefs> from_value(const json::Value& v) {
    Prefs p;
    TRY(json::Record("struct Prefs")
            .defaulted("percent", p.percent)
            .optional("note", p.note)
            .defaulted("category", p.category)
            .defaulted("shape", p.shape)
            .defaulted("corner", p.corner)
            .defaulted("days", p.days)
            .defaulted("sort", p.sort)
            .read(v));
    return p;
  }
  // Must mirror from_value, or the round trip breaks. Absent fields are left out, and a null
  // category is written as null, so that the three states stay distinct in the text.
  json::Value to_value() const {
    json::Value v = json::Value::object();
    v["percent"] = percent;
    if (note) v["note"] = *note;
    if (category.has_value()) v["category"] = category.value;
    if (category.is_null()) v["category"] = nullptr;
    v["shape"] = json::enum_word(shape, kShades);
    v["corner"] = json::enum_word(corner, kCorners);
    v["days"] = json::Value::array();
    for (const auto& d : days)
      v["days"].push_back({{"enabled", d.enabled}, {"start", d.start}, {"end", d.end}});
    // A value of 0 comes back from text as an unsigned integer, because the reader uses signed
    // ones just for numbers written with a minus. It must still decode as std::int64_t.
    v["sort"] = sort;
    return v;
  }
};

struct Case {
  std::string text;
  std::string error;
};

TEST(JsonDecode, ScalarFailureTexts) {
  // An integer outside the width is an "invalid value", while any float is an "invalid type", even
  // a whole one such as 95.0. The reader decides which it is: -0 becomes a float, and
  // 18446744073709551616, one past the largest 64-bit unsigned integer, does too.
  const std::pair<std::function<std::string(std::string_view)>, std::vector<Case>> groups[] = {
      {failure<std::uint8_t>,
       {{"300", "invalid value: integer `300`, expected u8"},
        {"-1", "invalid value: integer `-1`, expected u8"},
        {"95.0", "invalid type: floating point `95.0`, expected u8"},
        {"\"95\"", "invalid type: string \"95\", expected u8"},
        {"-0", "invalid type: floating point `-0.0`, expected u8"},
        {"null", "invalid type: null, expected u8"}}},
      {failure<std::uint32_t>,
       {{"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"1.7e12", "invalid type: floating point `1700000000000.0`, expected u32"},
        {"true", "invalid type: boolean `true`, expected u32"}}},
      {failure<std::uint64_t>,
       {{"-1", "invalid value: integer `-1`, expected u64"},
        {"18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected u64"},
        {"[]", "invalid type: sequence, expected u64"},
        {"{}", "invalid type: map, expected u64"}}},
      {failure<std::int64_t>,
       {{"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        {"2.0", "invalid type: floating point `2.0`, expected i64"}}},
      {failure<std::string>,
       {{"5", "invalid type: integer `5`, expected a string"},
        {"0.25", "invalid type: floating point `0.25`, expected a string"},
        {"1e-7", "invalid type: floating point `0.0000001`, expected a string"}}},
      {failure<bool>,
       {{"1", "invalid type: integer `1`, expected a boolean"},
        {"\"a\\\"b\\n\\u0001\"", "invalid type: string \"a\\\"b\\n\\u{1}\", expected a boolean"}}},
      {failure<double>, {{"\"1\"", "invalid type: string \"1\", expected f64"}}},
      {failure<std::vector<std::uint8_t>>,
       {{"{}", "invalid type: map, expected a sequence"},
        {"[1, 256]", "invalid value: integer `256`, expected u8"}}},
      {failure<Shade>,
       {{"\"round\"", "unknown variant `round`, expected `rounded` or `sharper`"},
        {"\"Rounded\"", "unknown variant `Rounded`, expected `rounded` or `sharper`"},
        {"{}", "invalid value: map, expected map with a single key"},
        {"{\"rounded\":null,\"sharper\":null}", "invalid value: map, expected map with a single key"},
        {"{\"rounded\":1}", "invalid type: integer `1`, expected unit"},
        {"{\"x\":null}", "unknown variant `x`, expected `rounded` or `sharper`"},
        {"1", "invalid type: integer `1`, expected string or map"}}},
      {failure<Corner>,
       {{"\"middle\"",
         "unknown variant `middle`, expected one of `topLeft`, `centerMiddle`, `topCenter`, "
         "`bottomRight`"}}},
  };
  for (const auto& [decode, cases] : groups)
    for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.error) << c.text;
}

TEST(JsonDecode, ScalarsThatFit) {
  EXPECT_EQ(json::decode<std::uint8_t>(value("255")), 255);
  EXPECT_EQ(json::decode<std::int64_t>(value("-9223372036854775808")),
            std::numeric_limits<std::int64_t>::min());
  // The largest value that the reader still keeps as an integer; one more and it would be a float
  // and be refused.
  EXPECT_EQ(json::decode<std::uint64_t>(value("18446744073709551615")),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(json::decode<double>(value("120")), 120.0);
  EXPECT_EQ(json::decode<Corner>(value("\"centerMiddle\"")), Corner::topCenter);
  EXPECT_EQ(json::decode<Shade>(value("{\"sharper\":null}")), Shade::sharper);
  EXPECT_EQ(json::decode<std::optional<std::string>>(value("null")), std::nullopt);
  EXPECT_EQ(json::enum_word(Corner::topCenter, kCorners), "topCenter");
}

TEST(JsonDecode, RecordFailureTexts) {
  // Members are decoded as they are met, so a null `start` fails on its type before the second
  // `start` is reached. Missing fields are looked for after the last member, which is why {} names
  // `enabled`, the first one declared.
  const Case cases[] = {
      {"{\"enabled\":true}", "missing field `start`"},
      {"{}", "missing field `enabled`"},
      {"{\"end\":\"1\",\"enabled\":1}", "invalid type: integer `1`, expected a boolean"},
      {"{\"enabled\":true,\"enabled\":true}", "duplicate field `enabled`"},
      // The duplicate is met before the missing fields are counted.
      {"{\"start\":null,\"start\":\"a\"}", "invalid type: null, expected a string"},
      {"[true, \"a\"]", "invalid length 2, expected struct Day with 3 elements"},
      {"[true, \"a\", \"b\", 4]", "invalid length 4, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct Day"},
      {"\"x\"", "invalid type: string \"x\", expected struct Day"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure<Day>(c.text), c.error) << c.text;

  // The repeated `x` is not a field and is skipped both times; just the repeated `sort` counts as
  // a duplicate.
  EXPECT_EQ(failure<Prefs>("{\"sort\":1,\"x\":[{}],\"x\":2,\"sort\":2}"), "duplicate field `sort`");
  // The text of a nested record is passed up unchanged, with no mention of the list or the element
  // it came from.
  EXPECT_EQ(failure<Prefs>("{\"days\":[{\"enabled\":true,\"start\":\"a\"}]}"), "missing field `end`");
  // An optional field may be left out of an object but not off an array.
  EXPECT_EQ(failure<Prefs>("[50]"), "invalid length 1, expected struct Prefs with 7 elements");
  EXPECT_EQ(failure<Prefs>("{\"corner\":\"left\"}"),
            "unknown variant `left`, expected one of `topLeft`, `centerMiddle`, `topCenter`, `bottomRight`");
}

TEST(JsonDecode, UnknownFieldsWhenDenied) {
  auto read = [](const json::Record& r, std::string_view text) {
    auto ok = r.read(value(text));
    return ok ? std::string("(decoded)") : ok.error();
  };
  // Destinations for the records below, which write through references to them.
  std::string a, b;
  std::uint64_t day = 0;
  EXPECT_EQ(read(json::Record("struct variant Operation::Ping").deny_unknown_fields(), "{\"x\":1}"),
            "unknown field `x`, there are no fields");
  EXPECT_EQ(
      read(json::Record("struct variant Operation::Status").required("dayStart", day).deny_unknown_fields(),
           "{\"dayStart\":1,\"day\":2}"),
      "unknown field `day`, expected `dayStart`");
  // The unknown key is refused when it is met, before the absent `timer` and `label` could be
  // reported as missing.
  EXPECT_EQ(
      read(json::Record("s").required("timer", a).required("label", b).deny_unknown_fields(), "{\"name\":1}"),
      "unknown field `name`, expected `timer` or `label`");
  // The array has the right length and type for the single field, so objects_only alone causes
  // this failure.
  EXPECT_EQ(read(json::Record("struct X").required("timer", a).objects_only(), "[\"t\"]"),
            "invalid type: sequence, expected struct X");
}

TEST(JsonDecode, RecordReadsObjectsArraysAndThreeStates) {
  // Mixes both forms in one list: the first day is an array in field order, the second an object
  // with its keys in another order. The unknown member has nested content that must be skipped
  // whole.
  auto p = json::decode<Prefs>(value(R"({"unknown":{"deep":[1,{}]},"percent":30,"category":null,
      "days":[[true,"07:00","19:00"],{"end":"2","start":"1","enabled":false}]})"));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->percent, 30);
  EXPECT_TRUE(p->category.is_null());
  EXPECT_EQ(p->note, std::nullopt);
  ASSERT_EQ(p->days.size(), 2u);
  EXPECT_EQ(p->days[1], (Day{false, "1", "2"}));

  auto absent = json::decode<Prefs>(value("{}"));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->category.given());
  // An empty string is a given value, distinct from both null and absent.
  EXPECT_EQ(json::decode<Prefs>(value(R"({"category":""})"))->category, json::Patch<std::string>::of(""));

  // Defaulted fields may be left off the end of an array.
  auto short_array = json::decode<Prefs>(value(R"([40, "n"])"));
  ASSERT_TRUE(short_array) << short_array.error();
  EXPECT_EQ(short_array->percent, 40);
  // The second array value lands in `note`, the last position that must be present, so the five
  // fields after it keep their defaults.
  EXPECT_EQ(short_array->note, "n");
  EXPECT_EQ(short_array->shape, Shade::rounded);
}

TEST(JsonDecode, RecordRoundTrips) {
  Prefs changed;
  changed.percent = 60;
  // The quotes and the line break must survive escaping on the way out and unescaping on the way
  // in.
  changed.note = "a \"note\"\n";
  changed.category = json::Patch<std::string>::of("c");
  changed.shape = Shade::sharper;
  changed.corner = Corner::topCenter;
  changed.days = {Day{true, "07:00", "19:00"}, Day{false, "", "x"}};
  changed.sort = -3;
  // The default record covers the left-out fields and the empty list, the changed one covers
  // values that differ from every default.
  for (const Prefs& p : {Prefs{}, changed}) {
    auto back = json::from_text<Prefs>(json::dump_pretty(p.to_value()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
  }
  // The object takes 13 bytes and the space one more, so the stray x is byte 15, and columns count
  // from 1 up to and including it.
  EXPECT_EQ(json::from_text<Prefs>("{\"percent\":1} x").error(), "trailing characters at line 1 column 15");
}

}  // namespace
