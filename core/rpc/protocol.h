// The message level of the local command protocol: the request envelope, the
// reply envelope and its error record, the error codes with their fixed
// messages, and the JSON forms the socket carries. Both hourlark (socket
// server) and kelo (client, and in-process offline) use these. Plain values
// and pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rpc/operation.h"
#include "util/json_decode.h"
#include "util/json_reader.h"

namespace rpc {

// The only protocol version a request may carry.
inline constexpr std::uint32_t kProtocolVersion = 2;
// The schemaVersion of every reply.
inline constexpr std::uint32_t kSchemaVersion = 2;
// The program version reported by hello, status and the INCOMPATIBLE text.
inline constexpr std::string_view kAppVersion = "0.9.12";

// Error codes; nothing else is ever put in ApiError::code.
inline constexpr std::string_view kInvalidRequest = "INVALID_REQUEST";
inline constexpr std::string_view kInvalidArgument = "INVALID_ARGUMENT";
inline constexpr std::string_view kNotFound = "NOT_FOUND";
inline constexpr std::string_view kAmbiguous = "AMBIGUOUS";
inline constexpr std::string_view kAppNotRunning = "APP_NOT_RUNNING";
inline constexpr std::string_view kIncompatible = "INCOMPATIBLE";
inline constexpr std::string_view kFailed = "FAILED";
inline constexpr std::string_view kNoData = "NO_DATA";  // kelo only

inline constexpr std::string_view kInvalidRequestMessage = "invalid or oversized request";
inline constexpr std::string_view kAppNotRunningMessage =
    "Hourlark is not running. Start it with `kelo app start`.";
inline constexpr std::string_view kNoDataMessage =
    "This laptop doesn't have any kelo data. Are you sure you've installed the app before?";
inline constexpr std::string_view kDataTooOldMessage =
    "Your Hourlark data is from an older version of the app. Update Hourlark and open it once, then try "
    "again.";
inline constexpr std::string_view kDataTooNewMessage =
    "Your Hourlark data is from a newer version of the app than this kelo. Update kelo to match the app.";

// The one reply to a request that cannot be read or decoded, whatever the
// cause (which is never reported): exactly these 106 bytes.
inline constexpr std::string_view kInvalidRequestReply =
    R"({"schemaVersion":2,"ok":false,"error":{"code":"INVALID_REQUEST","message":"invalid or oversized request"}})";

struct ApiError {
  std::string code;
  std::string message;
  std::vector<std::string> candidates;  // empty unless the code is AMBIGUOUS

  bool operator==(const ApiError&) const = default;

  static ApiError failed(std::string message);
  static ApiError invalid_argument(std::string message);
  static ApiError not_found(std::string message);
  static ApiError ambiguous(std::string message, std::vector<std::string> candidates);
  static ApiError app_not_running();
  static ApiError invalid_request();
  // "This Hourlark (0.9.12) speaks kelo protocol 2, not {requested}. ..."
  static ApiError protocol_mismatch(std::uint32_t requested);

  // {"code","message","candidates"} in this order; candidates left out when
  // empty.
  json::Value to_json() const;
  // code and message required, candidates optional; other keys ignored.
  static json::Result<ApiError> from_value(const json::Value& v);
};

struct Request {
  std::uint32_t protocol_version = kProtocolVersion;
  Operation operation;
};

// Reads a request body: one JSON object (white space around it allowed) with
// "protocolVersion" (u32) and "operation" in any order; other members are
// ignored, a repeated one is refused. The error text is for tests and the
// fuzzer only; the socket never reports it.
json::Result<Request> parse_request(std::string_view body);

// Compact JSON: {"protocolVersion":N,"operation":{...}} as kelo sends it.
std::string write_request(const Request& request);

struct Response {
  std::uint32_t schema_version = kSchemaVersion;
  bool ok = false;
  // Present exactly when ok. Held with sorted keys: every object inside the
  // data is written with its members in ascending byte order of their names.
  std::optional<json::SortedValue> data;
  std::optional<ApiError> error;  // present exactly when not ok

  static Response success(json::SortedValue data);
  static Response failure(ApiError error);
  static Response failed(std::string message) { return failure(ApiError::failed(std::move(message))); }
  static Response invalid_argument(std::string message) {
    return failure(ApiError::invalid_argument(std::move(message)));
  }

  // Compact JSON: "schemaVersion", "ok", "data", "error" in this order, an
  // absent member left out (never null).
  std::string to_json() const;
  // The reader kelo uses: schemaVersion and ok required, data and error
  // optional (null counts as absent), unknown keys skipped, a repeated key
  // refused.
  static json::Result<Response> from_value(const json::Value& v);
};

}  // namespace rpc
