/*
 * Converts requests, replies and error records between C++ values and the JSON text of the command
 * protocol. Incoming text goes through json::parse_text, then a json::Record that names the
 * accepted members and fills a struct; outgoing structs are turned back into compact text. Errors
 * start in the ApiError factories, which pick one of the fixed codes, and Response::failure wraps
 * them for the wire. No function keeps state between calls.
 */
#include "rpc/protocol.h"

#include <fmt/format.h>

#include "util/try.h"

namespace rpc {

namespace {

// Leaves candidates empty, which makes to_json omit that member; ambiguous builds its record
// directly because it alone fills the list.
ApiError make_error(std::string_view code, std::string message) {
  return ApiError{std::string(code), std::move(message), {}};
}

}  // namespace

ApiError ApiError::failed(std::string message) { return make_error(kFailed, std::move(message)); }
ApiError ApiError::invalid_argument(std::string message) {
  return make_error(kInvalidArgument, std::move(message));
}
ApiError ApiError::not_found(std::string message) { return make_error(kNotFound, std::move(message)); }
ApiError ApiError::ambiguous(std::string message, std::vector<std::string> candidates) {
  return ApiError{std::string(kAmbiguous), std::move(message), std::move(candidates)};
}
ApiError ApiError::app_not_running() {
  return make_error(kAppNotRunning, std::string(kAppNotRunningMessage));
}
ApiError ApiError::invalid_request() {
  return make_error(kInvalidRequest, std::string(kInvalidRequestMessage));
}
ApiError ApiError::protocol_mismatch(std::uint32_t requested) {
  return make_error(
      kIncompatible,
      fmt::format("This Hourlark ({}) speaks kelo protocol {}, not {}. Restart or update the app "
                  "so it matches kelo.",
                  kAppVersion, kProtocolVersion, requested));
}

json::Value ApiError::to_json() const {
  json::Value o = json::Value::object();
  o["code"] = code;
  o["message"] = message;
  if (!candidates.empty()) o["candidates"] = candidates;
  return o;
}

json::Result<ApiError> ApiError::from_value(const json::Value& v) {
  ApiError e;
  // When the member is absent, e.candidates stays empty, so a record written without the key reads
  // back equal.
  std::optional<std::vector<std::string>> candidates;
  TRY(json::Record("struct ApiError")
          .required("code", e.code)
          .required("message", e.message)
          .optional("candidates", candidates)
          .read(v));
  if (candidates) e.candidates = std::move(*candidates);
  return e;
}

json::Result<Request> parse_request(std::string_view body) {
  auto value = json::parse_text(body);
  if (!value) return std::unexpected(std::move(value).error());
  Request request;
  // Any u32 version is accepted here and stored as sent, so a request with version 1 still decodes
  // if its operation does; nothing in this function compares it with kProtocolVersion.
  TRY(json::Record("struct Request")
          .required("protocolVersion", request.protocol_version)
          .custom("operation", true, request.operation, decode_operation)
          .objects_only()
          .read(*value));
  return request;
}

std::string write_request(const Request& request) {
  json::Value o = json::Value::object();
  o["protocolVersion"] = request.protocol_version;
  o["operation"] = operation_to_json(request.operation);
  return json::dump(o);
}

Response Response::success(json::SortedValue data) {
  Response r;
  r.ok = true;
  r.data = std::move(data);
  return r;
}

Response Response::failure(ApiError error) {
  Response r;
  r.ok = false;
  r.error = std::move(error);
  return r;
}

std::string Response::to_json() const {
  // The envelope is assembled by hand because sorted keys would put data first and schemaVersion
  // last. The closing brace is added only at the end, so each optional member can bring its own
  // leading comma.
  std::string out = fmt::format(R"({{"schemaVersion":{},"ok":{})", schema_version, ok ? "true" : "false");
  if (data) {
    out += R"(,"data":)";
    json::dump_to(out, *data);
  }
  if (error) {
    out += R"(,"error":)";
    json::dump_to(out, error->to_json());
  }
  out += '}';
  return out;
}

json::Result<Response> Response::from_value(const json::Value& v) {
  Response r;
  std::optional<json::Value> data;
  std::optional<ApiError> error;
  TRY(json::Record("struct Response")
          .required("schemaVersion", r.schema_version)
          .required("ok", r.ok)
          .optional("data", data)
          .optional("error", error)
          .objects_only()
          .read(v));
  if (data) r.data = json::sorted(*data);
  r.error = std::move(error);
  return r;
}

}  // namespace rpc
