/*
 * Checks the JSON reader and writers from the outside, by text in and text out. Malformed input is
 * matched against exact error strings, and accepted input against the kinds, order and repeats of
 * the values it yields. Two tests work by comparison instead: one reads every text through both
 * `parse` and the event-driven reader and compares the results with a strict equality helper, the
 * other holds the compact writer to nlohmann's own `dump` byte for byte. The tests share no state,
 * and their pseudo-random input comes from a fixed seed, so each can run alone and repeats
 * exactly.
 */
#include "util/json_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct BadText {
  // A std::string rather than a C string, so that a case can hold a NUL byte; such cases must give
  // their length explicitly, as the literal alone would end at the NUL.
  std::string text;
  std::string error;
};

TEST(JsonParse, RefusesMalformedTextWithPosition) {
  const BadText cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{\"a\":1} x", "trailing characters at line 1 column 9"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,\n", "EOF while parsing a value at line 2 column 0"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"", "EOF while parsing a string at line 1 column 1"},
      {"{\"a", "EOF while parsing a string at line 1 column 3"},
      {"[\"a\\\"", "EOF while parsing a string at line 1 column 5"},
      {"{\"a\":1 x}", "expected `,` or `}` at line 1 column 8"},
      {"[1 -x]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\x01\":1}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"[01]", "invalid number at line 1 column 3"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"x", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"[}", "expected value at line 1 column 2"},
      {"trux", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 3"},
      {"{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7"},
      // A NUL byte does not end the input.
      {std::string("{\"a\":1}\0garbage", 15), "trailing characters at line 1 column 8"},
      {std::string("[1] \0", 5), "trailing characters at line 1 column 5"},
      {std::string("1\0", 2), "trailing characters at line 1 column 2"},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    // ASSERT rather than EXPECT, because reading `error()` below needs a result that failed.
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().to_string(), c.error) << c.text;
  }
}

TEST(JsonParse, NestingIsLimited) {
  // 128 levels is the deepest nesting accepted. With 129 the error falls at column 129, the
  // opening bracket that goes one too deep, so the text is refused before any closing bracket is
  // read.
  std::string ok(128, '[');
  ok += std::string(128, ']');
  EXPECT_TRUE(json::parse(ok));
  std::string deep(129, '[');
  deep += std::string(129, ']');
  auto r = json::parse(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonParse, KeepsIntegersAndFloatsApart) {
  // The long numbers sit on both sides of the 64-bit limits: 18446744073709551615 is the largest
  // unsigned value and -9223372036854775808 the smallest signed one. The neighbour just outside
  // each limit must come back as a float, not wrap or be refused.
  auto v = json::parse(
      R"([30, 30.0, 3e1, -0, -5, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])");
  ASSERT_TRUE(v) << v.error().to_string();
  const auto& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_float());
  EXPECT_TRUE(a[2].is_number_float());
  EXPECT_TRUE(a[3].is_number_float());
  // The sign is tested by its bit because -0.0 == 0.0 holds, so comparing values would not notice
  // a lost minus.
  EXPECT_TRUE(std::signbit(a[3].get<double>()));
  // nlohmann's `is_number_integer` is true for unsigned values as well, so the second half is what
  // shows that -5 is stored as signed.
  EXPECT_TRUE(a[4].is_number_integer() && !a[4].is_number_unsigned());
  EXPECT_EQ(a[5].get<std::uint64_t>(), 18446744073709551615ull);
  EXPECT_TRUE(a[6].is_number_float());
  EXPECT_EQ(a[7].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(a[8].is_number_float());
}

TEST(JsonParse, KeepsRepeatedKeysInDocumentOrder) {
  auto v = json::parse(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->size(), 3u);
  std::string keys;
  // Joining the keys checks order and repetition at once: `bab` can only come from b, a, b in
  // document order.
  for (const auto& [k, _] : v->items()) keys += k;
  EXPECT_EQ(keys, "bab");
  EXPECT_EQ(*json::member(*v, "b"), 3);
  EXPECT_EQ(json::member(*v, "c"), nullptr);
  // A value that is not an object gives null like a missing key, so callers need no type check
  // first.
  EXPECT_EQ(json::member(json::Value::array(), "b"), nullptr);
  // The sorted copy keeps the last value of a repeated key.
  EXPECT_EQ(json::dump(json::sorted(*v)), R"({"a":2,"b":3})");
}

TEST(JsonParse, AcceptsWhiteSpaceEscapesAndNulBytes) {
  // The doubled backslashes leave the escapes for the JSON reader to decode. The expected string
  // is 7 bytes: `a`, a NUL, `b`, and the four UTF-8 bytes of the one character that the surrogate
  // pair stands for.
  auto v = json::parse(" \t\r\n{\"k\\u00e9\": \"a\\u0000b\\ud83d\\ude00\"} \n");
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ((*v)["k\xC3\xA9"].get<std::string>(), std::string("a\0b\xF0\x9F\x98\x80", 7));
}

// The same value, kind for kind: an integer is not a float of the same
// number, -0.0 is not 0.0, and members keep their order and repeats.
bool same(const json::Value& a, const json::Value& b) {
  // nlohmann's `==` compares numbers across kinds, so 1 equals 1.0 there. This check has to come
  // first to tell integer, unsigned and float apart.
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    // Members are walked pairwise in stored order and compared by `same` again. Comparing the
    // objects with `==` would fall back to the loose number comparison inside them.
    const auto& x = a.get_ref<const json::Value::object_t&>();
    const auto& y = b.get_ref<const json::Value::object_t&>();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& m, const auto& n) {
      return m.first == n.first && same(m.second, n.second);
    });
  }
  // The form of std::equal with both end iterators returns false for arrays of different length
  // instead of reading past the shorter one.
  if (a.is_array()) return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
  if (a.is_number_float()) return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
  return a == b;
}

// Every text reads the same whether it takes the one-pass path or the
// parser's events, and whether it is accepted at all.
TEST(JsonParse, OnePassReadingMatchesTheEventParser) {
  // Raw literals carry the JSON escapes and ordinary literals the raw UTF-8 bytes, which is why
  // one text is joined from both kinds. The last two texts straddle the nesting limit: 129 levels
  // are refused, 128 accepted.
  std::vector<std::string> texts = {
      R"({"a":[1,-2,3.5,-0,-0.0,0,1e2,1E-2,2.5e+3,true,false,null,{}],"b":{"c":[[]]},"a":"again"})",
      "[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
      "[1.7976931348623157e308,4.9e-324,1e-400,0.1,123456789012345678901234567890]",
      R"(["\"\\\/\b\f\n\r\t","\u00e9\u20AC\ud83d\ude00\u0000","caf)"
      "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \x7F\"]",
      std::string("\"") + std::string(70000, 'x') + "\\n" + std::string(5000, 'y') + "\\\"\"",
      " \t\r\n[ 1 , { \"k\" : [ ] } ] \n",
      // Refused, each for its own reason.
      "[1e400]", "[-]", "[1.]", "[01]", "[+1]", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\\x\"",
      "\"\\u12G4\"", "\"a\x01\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"",
      "\"\\\\\"x\"", "{\"a\" 1}", "{\"a\":1,}", "[1,]", "[1 2]", "tru", "nul", "[true false]",
      std::string("[1]\0", 4), "", " ", "\xEF\xBB\xBF[]", std::string(129, '[') + std::string(129, ']'),
      std::string(128, '[') + std::string(128, ']')};
  // Plain text is taken eight bytes at a time: an escape, a byte that is
  // refused and UTF-8 at every place of a block and across blocks.
  for (const std::string_view odd : std::initializer_list<std::string_view>{
           "\\n", "\\\\", "\\\"", "\\u0041", "\x01", "\x1f", " ", "\x7f", "\xC3\xA9", "\xC3", "\x80"}) {
    for (std::size_t at = 0; at < 24; ++at) {
      std::string s(24, 'x');
      // One `x` gives way to the whole sequence, so longer ones reach over a block edge: the two
      // bytes of `\xC3\xA9` placed at 7 land on offsets 7 and 8.
      s.replace(at, 1, odd);
      texts.push_back("[\"" + s + "\"]");
    }
  }
  for (const auto& text : texts) {
    auto fast = json::parse(text);
    auto events = json::detail::parse_by_events(text);
    // Since `parse` hands what it does not accept at once to the event reader, this is the check
    // that catches the one-pass path accepting a text it should refuse. It must stop the test, as
    // the lines below read either both values or both errors.
    ASSERT_EQ(fast.has_value(), events.has_value()) << text;
    if (fast)
      EXPECT_TRUE(same(*fast, *events)) << text << "\n" << json::dump(*fast) << "\n" << json::dump(*events);
    else
      EXPECT_EQ(fast.error().to_string(), events.error().to_string()) << text;
  }
}

TEST(JsonWrite, OrdersPrettyPrintsAndReplacesBadUtf8) {
  json::Value v = json::Value::object();
  v["zeta"] = 1;
  v["alpha"] = json::Value::array();
  v["mid"] = json::Value::object();
  v["mid"]["b"] = "x\ny\x01";
  // 2.0 must be written with its fraction; as `2` it would read back as an integer.
  v["mid"]["a"] = json::Value::array({1, 2.0});
  EXPECT_EQ(json::dump(v), R"({"zeta":1,"alpha":[],"mid":{"b":"x\ny\u0001","a":[1,2.0]}})");
  EXPECT_EQ(json::dump_sorted(v), R"({"alpha":[],"mid":{"a":[1,2.0],"b":"x\ny\u0001"},"zeta":1})");
  EXPECT_EQ(json::dump_pretty(v),
            "{\n  \"zeta\": 1,\n  \"alpha\": [],\n  \"mid\": {\n    \"b\": \"x\\ny\\u0001\",\n"
            "    \"a\": [\n      1,\n      2.0\n    ]\n  }\n}");
  // The literal is split because a hex escape takes every hex digit after it, and `b` is one.
  EXPECT_EQ(json::dump(json::Value("a\xFF"
                                   "b")),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_EQ(json::dump(json::Value(std::nan(""))), "null");
  // Going through the sorted form and back must keep the sorted order, not restore zeta, alpha,
  // mid.
  EXPECT_EQ(json::dump(json::ordered(json::sorted(v))), json::dump_sorted(v));
}

// The compact writer copies strings in runs; its text must stay exactly the
// one nlohmann writes with replacement, for every kind of value and for any
// bytes, valid UTF-8 or not.
TEST(JsonWrite, CompactTextIsNlohmannsForAnyBytes) {
  // The reference text: indent -1 means compact, `false` leaves non-ASCII as UTF-8, and `replace`
  // puts U+FFFD for bad bytes where nlohmann's default handler would throw.
  auto nlohmann_text = [](const auto& v) {
    return v.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  };
  std::vector<std::string> strings = {"",
                                      "plain",
                                      "\"q\" \\ / \b\f\n\r\t \x01\x1f \x7f",
                                      std::string("nul\0inside", 10),
                                      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
                                      "\xC0\xAF \xC1\xBF \xE0\x80\xAF \xED\xA0\x80 \xF0\x80\x80\x80",
                                      "\xF4\x90\x80\x80 \xF5\x80\x80\x80 \xFF \x80 tail\xE2\x82",
                                      "\xE2\x82\x41 \xF0\x9F\x98 \xC3",
                                      std::string(100000, 'x') + "\"" + std::string(3, '\n')};
  // Random bytes, weighted towards the ones that need care.
  std::uint32_t seed = 12345;
  const std::string pool = "a\"\\\n\x01\x7f\x80\xBF\xC2\xC3\xE0\xE2\xED\xF0\xF4\xF5\xFF\xA0\x9F\x90\x8F";
  for (int n = 0; n < 2000; ++n) {
    std::string s;
    // Lengths run from 0 to 16, from the empty string up to two blocks of eight bytes.
    for (int i = 0; i < n % 17; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The upper bits are used because the low bits of this kind of generator repeat after very
      // short periods.
      s += pool[(seed >> 16) % pool.size()];
    }
    strings.push_back(s);
  }
  // Plain text is passed over eight bytes at a time: one byte at either side
  // of each limit, at every place of a block and across blocks.
  for (const std::string_view odd : std::initializer_list<std::string_view>{
           std::string_view("\0", 1), "\x1f", " ", "!", "\"", "#", "[", "\\", "]", "\x7f", "\x80", "\xC3\xA9",
           "\xE2\x82\xAC", "\xFF"}) {
    // The NUL in the list above is built with a length of 1, as a view made from the bare literal
    // would be empty.
    for (std::size_t at = 0; at < 24; ++at) {
      std::string s(24, 'x');
      s.replace(at, 1, odd);
      strings.push_back(s);
    }
  }
  json::SortedValue sorted_doc = json::SortedValue::object();
  json::Value ordered_doc = json::Value::array();
  for (const auto& s : strings) {
    const json::SortedValue one(s);
    EXPECT_EQ(json::dump(one), nlohmann_text(one)) << s;
    // The strings serve as keys too, so key writing meets the same bytes. A repeated string
    // overwrites its own entry with an equal value; the array below keeps every repeat.
    sorted_doc[s] = s;
    ordered_doc.push_back(json::Value::object({{s, s}}));
  }
  // The smallest signed value is written as a subtraction because 9223372036854775808 alone does
  // not fit a signed 64-bit literal.
  sorted_doc["numbers"] = json::SortedValue::array({0, -1, std::int64_t{-9223372036854775807 - 1},
                                                    std::uint64_t{18446744073709551615u}, 2.0, 0.1, -0.0,
                                                    1e300, std::nan(""), true, false, nullptr});
  sorted_doc["empty"] = json::SortedValue::array({json::SortedValue::object(), json::SortedValue::array()});
  EXPECT_EQ(json::dump(sorted_doc), nlohmann_text(sorted_doc));
  EXPECT_EQ(json::dump(ordered_doc), nlohmann_text(ordered_doc));
  // Starting from a string that is not empty shows that `dump_to` appends and leaves the earlier
  // content in place.
  std::string appended = "prefix";
  json::dump_to(appended, sorted_doc);
  EXPECT_EQ(appended, "prefix" + nlohmann_text(sorted_doc));
}

}  // namespace
