/*
 * Carries one request and its reply over the command socket and turns the reply's JSON into a
 * kelo::Response. connect_and_exchange opens the connection and hands it to exchange, which writes
 * the frame, waits in poll for the first sign of an answer, reads the frame and passes its body to
 * read_response. The connection is passed by value, so the descriptor closes on each way out of
 * exchange. Failures to talk or to decode come back as text, while an error reported by the
 * desktop program is a normal Response with its error member set.
 */
#include "socket_client.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "rpc/connection.h"
#include "rpc/framing.h"
#include "util/json_decode.h"

namespace client {

namespace {

constexpr int kTimeoutSeconds = 30;
constexpr const char* kTooLarge = "IPC payload exceeds limit";
constexpr const char* kNoAnswer = "Hourlark did not answer within 30 s";

// Whether the socket has something to read (a reply, or its end) within
// `limit`; without a limit it waits until it has. A signal does not shorten
// the wait.
bool wait_readable(int fd, std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  // Fixed once before the loop, so repeated signals do not stretch the wait either.
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  for (;;) {
    int timeout_ms = -1;
    if (limit) {
      // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning with a timeout of 0. The
      // clamp turns a passed deadline into 0, because poll takes a negative timeout as no limit,
      // and keeps a long limit within int.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, 1 << 30));
    }
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, timeout_ms);
    // A peer that closes wakes poll too, so true does not promise a reply; read_frame finds out
    // which it was.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

// "{message} at line {l} column {c}", placed at the last character of the
// value, where a record that does not decode is noticed.
std::string at_end_of(std::string_view body, const std::string& message) {
  std::size_t end = body.size();
  while (end > 0 &&
         (body[end - 1] == ' ' || body[end - 1] == '\n' || body[end - 1] == '\r' || body[end - 1] == '\t'))
    --end;
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (body[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return fmt::format("{} at line {} column {}", message, line, column);
}

// The error member of a reply; candidates may be absent and then stay empty, code and message may
// not.
struct WireError {
  std::string code;
  std::string message;
  std::vector<std::string> candidates;

  static json::Result<WireError> from_value(const json::Value& v) {
    WireError e;
    auto r = json::Record("struct ApiError")
                 .required("code", e.code)
                 .required("message", e.message)
                 .defaulted("candidates", e.candidates)
                 .objects_only()
                 .read(v);
    if (!r) return std::unexpected(std::move(r).error());
    return e;
  }
};

}  // namespace

util::Result<Connection, std::string> connect(const std::string& socket_path) {
  auto fd = rpc::connect_to_server(socket_path);
  if (!fd) return std::unexpected(std::move(fd).error());
  return Connection(std::move(*fd));
}

util::Result<kelo::Response, std::string> exchange(Connection connection, const std::string& request_body,
                                                   const ReplyPolicy& policy) {
  const int fd = connection.fd();
  if (auto t = rpc::set_timeouts(fd, kTimeoutSeconds); !t) return std::unexpected(t.error());
  // Checked before the first byte goes out, so an oversized request gives the server nothing to
  // act on.
  if (request_body.size() > rpc::kMaxRequestBytes) return std::unexpected(std::string(kTooLarge));
  if (auto w = rpc::write_frame(fd, request_body); !w) return std::unexpected(w.error());
  // The wait happens in poll rather than in the read, so the socket's own 30 s time-out does not
  // cut short a kUntilAnswered wait; it applies once the frame is being read.
  if (!wait_readable(fd, policy.limit)) {
    if (policy.wait == ReplyWait::kBounded) return std::unexpected(std::string(kNoAnswer));
    if (policy.still_waiting) policy.still_waiting();
    (void)wait_readable(fd, std::nullopt);
  }
  auto body = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  if (!body) {
    // An empty frame counts as a bad length as well and gets the same text as one that is too
    // long.
    if (body.error().kind == rpc::FrameError::Kind::BadLength) return std::unexpected(std::string(kTooLarge));
    return std::unexpected(body.error().text);
  }
  return read_response(*body);
}

util::Result<kelo::Response, std::string> connect_and_exchange(const std::string& socket_path,
                                                               const std::string& request_body,
                                                               const ReplyPolicy& policy) {
  auto conn = connect(socket_path);
  if (!conn) return std::unexpected(conn.error());
  return exchange(std::move(*conn), request_body, policy);
}

// Runs the same checks as a real request, so a socket that connect refuses counts as not
// answering.
bool is_answering(const std::string& socket_path) { return connect(socket_path).has_value(); }

util::Result<kelo::Response, std::string> read_response(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return std::unexpected(parsed.error().to_string());
  // Unsigned, so a reply with a negative version fails to decode.
  std::uint32_t schema_version = 0;
  bool ok = false;
  json::Value data;
  std::optional<WireError> error;
  // The data is moved out before the record is read (which would copy it);
  // the record still sees the member, as null, so a repeated one is refused.
  if (parsed->is_object())
    for (auto& [key, value] : parsed->get_ref<json::Value::object_t&>())
      if (key == "data") std::swap(data, value);
  // Receives the null that the swap left behind; the real value is already in data.
  json::Value unused;
  auto r = json::Record("struct Response")
               .required("schemaVersion", schema_version)
               .required("ok", ok)
               .defaulted("data", unused)
               .defaulted("error", error)
               .objects_only()
               .read(*parsed);
  if (!r) return std::unexpected(at_end_of(body, r.error()));
  kelo::Response out;
  out.schema_version = schema_version;
  out.ok = ok;
  if (!data.is_null()) out.data = std::move(data);
  if (error)
    out.error =
        kelo::ApiError{std::move(error->code), std::move(error->message), std::move(error->candidates)};
  return out;
}

}  // namespace client
