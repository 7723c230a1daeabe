// The outcome of a kelo command: a reply of the local command protocol (from
// the desktop program, the offline path or kelo itself), or a ready-made
// text printed as it is. Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/json_reader.h"

namespace kelo {

inline constexpr std::uint32_t kSchemaVersion = 2;

namespace code {
inline constexpr const char* kInvalidRequest = "INVALID_REQUEST";
inline constexpr const char* kInvalidArgument = "INVALID_ARGUMENT";
inline constexpr const char* kNotFound = "NOT_FOUND";
inline constexpr const char* kAmbiguous = "AMBIGUOUS";
inline constexpr const char* kAppNotRunning = "APP_NOT_RUNNING";
inline constexpr const char* kIncompatible = "INCOMPATIBLE";
inline constexpr const char* kFailed = "FAILED";
inline constexpr const char* kNoData = "NO_DATA";
}  // namespace code

struct ApiError {
  std::string code;
  std::string message;
  std::vector<std::string> candidates;

  static ApiError make(std::string code, std::string message) {
    return {std::move(code), std::move(message), {}};
  }
  bool operator==(const ApiError&) const = default;
};

struct Response {
  std::uint32_t schema_version = kSchemaVersion;
  bool ok = false;
  std::optional<json::Value> data;  // absent when null
  std::optional<ApiError> error;

  static Response success(json::Value data);
  static Response invalid_argument(std::string message);
  static Response failed(std::string message);
  static Response from_error(ApiError error);
};

struct ReadyText {
  std::string text;
};

using RunOutcome = std::variant<ReadyText, Response>;

}  // namespace kelo
