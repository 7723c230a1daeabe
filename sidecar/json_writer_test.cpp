/*
 * Checks JsonWriter's text byte by byte for structure and escapes, by reading it back for numbers,
 * and by ok() for values JSON cannot hold.
 */
#include "json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace hourlark_ml {
namespace {

TEST(JsonWriter, WritesCompactObjectsWithProtocolEscapes) {
  JsonWriter w;
  w.begin_object();
  w.key("path");
  w.string("/tmp/a \"b\"\\c\n\t\x01");
  w.key("list");
  w.begin_array();
  w.integer(-3);
  w.null();
  w.boolean(true);
  // An empty object inside the array shows that closing it brings back the outer container's comma
  // state.
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("bad");
  // The lone byte FF is not valid UTF-8 and must come out as the replacement character, bytes EF
  // BF BD.
  w.string("x\xFFy");
  w.end_object();
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.text(), R"({"path":"\/tmp\/a \"b\"\\c\n\t\u0001","list":[-3,null,true,{}],"bad":"x)"
                      "\xEF\xBF\xBD"
                      R"(y"})");
}

TEST(JsonWriter, NumbersReadBackExactlyAndKeepTheirFloatingKind) {
  // 1.0, 0.0 and -2.0 need the added ".0"; 1e300 passes by its exponent.
  const double doubles[] = {0.75, 1.0, 0.0, -2.0, 0.1, 1e-7, 1e300, 0.30000000000000004};
  for (const double d : doubles) {
    JsonWriter w;
    w.number(d);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(std::strtod(w.text().c_str(), nullptr), d) << w.text();
    EXPECT_NE(w.text().find_first_of(".e"), std::string::npos) << w.text();
  }
  const float floats[] = {0.1f, -0.0441941731f, 1.0f, 3.4028235e38f, 1e-45f};
  for (const float f : floats) {
    JsonWriter w;
    w.float32(f);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(std::strtof(w.text().c_str(), nullptr), f) << w.text();
  }
  JsonWriter w;
  w.float32(0.1f);
  EXPECT_EQ(w.text(), "0.1");  // shortest 32-bit form, not the widened double
}

TEST(JsonWriter, NonFiniteNumbersFailTheWriter) {
  const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (const double v : values) {
    JsonWriter a;
    a.begin_array();
    a.number(v);
    // Closing the array must not clear the failure.
    a.end_array();
    EXPECT_FALSE(a.ok());
    JsonWriter b;
    b.float32(static_cast<float>(v));
    EXPECT_FALSE(b.ok());
  }
}

}  // namespace
}  // namespace hourlark_ml
