/*
 * Pins the reply envelope byte for byte and checks which replies the reader accepts. The first
 * three tests build a Response through the factories and compare to_json with literal text, so a
 * change in member order, spacing or wording fails them. The last goes the other way, from text
 * through Response::from_value, and finally back to text.
 */
#include "rpc/protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(ResponseJson, InvalidRequestReplyIsTheFixed106Bytes) {
  EXPECT_EQ(rpc::kInvalidRequestReply.size(), 106u);
  EXPECT_EQ(rpc::Response::failure(rpc::ApiError::invalid_request()).to_json(), rpc::kInvalidRequestReply);
}

TEST(ResponseJson, EnvelopeOrderWithSortedData) {
  json::SortedValue data = json::SortedValue::object();
  data["running"] = true;
  data["appVersion"] = "0.9.12";
  data["nested"] = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(
      rpc::Response::success(data).to_json(),
      R"({"schemaVersion":2,"ok":true,"data":{"appVersion":"0.9.12","nested":{"a":2,"b":1},"running":true}})");

  auto ambiguous = rpc::ApiError::ambiguous("\"ac\" matches more than one project; be more specific",
                                            {"Acme (1)", "Acme Labs (2)"});
  // The last literal uses the delimiter x because "Acme (1)" has a closing parenthesis followed by
  // a quote, which would end a plain raw string early.
  EXPECT_EQ(
      rpc::Response::failure(ambiguous).to_json(),
      R"({"schemaVersion":2,"ok":false,"error":{"code":"AMBIGUOUS","message":)"
      R"x("\"ac\" matches more than one project; be more specific","candidates":["Acme (1)","Acme Labs (2)"]}})x");
}

TEST(ResponseJson, ProtocolMismatchText) {
  EXPECT_EQ(
      rpc::Response::failure(rpc::ApiError::protocol_mismatch(1)).to_json(),
      R"({"schemaVersion":2,"ok":false,"error":{"code":"INCOMPATIBLE","message":"This Hourlark (0.9.12) )"
      R"(speaks kelo protocol 2, not 1. Restart or update the app so it matches kelo."}})");
}

TEST(ResponseJson, ReaderTakesWhatTheServerWritesAndRefusesTheRest) {
  // Parsing has to succeed for each input, even the one with ok twice, so the refusals below come
  // from from_value and not from the parser.
  auto read = [](const char* text) {
    auto v = json::parse_text(text);
    EXPECT_TRUE(v);
    return rpc::Response::from_value(*v);
  };
  // The reader does not check ok against data: ok may be true with no data.
  auto ok = read(R"({"schemaVersion":2,"ok":true})");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->data);
  EXPECT_FALSE(ok->error);
  auto err = read(R"({"ok":false,"error":{"message":"m","code":"FAILED"},"schemaVersion":2,"x":1})");
  ASSERT_TRUE(err);
  EXPECT_EQ(err->error, rpc::ApiError::failed("m"));
  EXPECT_TRUE(read(R"({"schemaVersion":2,"ok":true,"error":null})"));
  EXPECT_FALSE(read(R"({"ok":true})"));
  EXPECT_FALSE(read(R"({"schemaVersion":2,"ok":false,"error":{"code":"FAILED"}})"));
  EXPECT_FALSE(read(R"({"schemaVersion":2,"ok":true,"ok":true})"));

  // Data read back keeps the sorted order it is written in.
  auto data = read(R"({"schemaVersion":2,"ok":true,"data":{"z":1,"a":[{"y":0,"b":0}]}})");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->to_json(), R"({"schemaVersion":2,"ok":true,"data":{"a":[{"b":0,"y":0}],"z":1}})");
}

}  // namespace
