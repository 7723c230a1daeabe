/*
 * Pins the exit statuses and the exact text of the envelope line; whole strings are compared, so
 * key order, spacing and the final line feed all count.
 */
#include "envelope.h"

#include <gtest/gtest.h>

namespace {

using kelo::Response;

TEST(Envelope, ExitCodesFollowTheErrorCodeAlone) {
  // Matching is exact, so the lower-case incompatible falls to 1 like the codes that have no
  // status of their own.
  const std::pair<const char*, int> codes[] = {
      {"INVALID_ARGUMENT", 2}, {"APP_NOT_RUNNING", 3}, {"INCOMPATIBLE", 4},
      {"FAILED", 1},           {"NOT_FOUND", 1},       {"AMBIGUOUS", 1},
      {"NO_DATA", 1},          {"INVALID_REQUEST", 1}, {"incompatible", 1}};
  for (const auto& [code, exit] : codes)
    EXPECT_EQ(kelo::exit_code(Response::from_error(kelo::ApiError::make(code, "m"))), exit) << code;
  Response not_ok_without_error;
  EXPECT_EQ(kelo::exit_code(not_ok_without_error), 0);
  EXPECT_EQ(kelo::exit_code(Response::success(nullptr)), 0);
}

TEST(Envelope, SortedCompactAndRedactedUnlessFull) {
  // A null payload leaves out the data key altogether instead of writing null.
  EXPECT_EQ(kelo::envelope_line(Response::success(nullptr), false), "{\"ok\":true,\"schemaVersion\":2}\n");
  EXPECT_EQ(kelo::envelope_line(Response::failed(""), false),
            "{\"error\":{\"code\":\"FAILED\",\"message\":\"\"},\"ok\":false,\"schemaVersion\":2}\n");

  Response ambiguous = Response::from_error({"AMBIGUOUS", "which one?", {"Acme", "Acme Labs"}});
  EXPECT_EQ(kelo::envelope_line(ambiguous, false),
            "{\"error\":{\"candidates\":[\"Acme\",\"Acme Labs\"],\"code\":\"AMBIGUOUS\",\"message\":\"which "
            "one?\"},"
            "\"ok\":false,\"schemaVersion\":2}\n");

  const auto detail =
      json::parse(R"({"z":1,"detail":{"titles":[{"title":"t"}],"apps":[{"url":"u","app":"A"}]}})");
  Response shown = Response::success(*detail);
  // Redaction drops the whole titles list and the url key but keeps the app beside it; printing
  // the same reply in full afterwards shows that the Response itself was not changed.
  EXPECT_EQ(kelo::envelope_line(shown, false),
            "{\"data\":{\"detail\":{\"apps\":[{\"app\":\"A\"}]},\"z\":1},\"ok\":true,\"schemaVersion\":2}\n");
  EXPECT_EQ(kelo::envelope_line(shown, true),
            "{\"data\":{\"detail\":{\"apps\":[{\"app\":\"A\",\"url\":\"u\"}],\"titles\":[{\"title\":\"t\"}]},"
            "\"z\":1},"
            "\"ok\":true,\"schemaVersion\":2}\n");
}

}  // namespace
