#include "socket_client.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "rpc/framing.h"
#include "util/json_decode.h"

namespace client {

namespace {

constexpr int kTimeoutSeconds = 30;
constexpr const char* kTooLarge = "IPC payload exceeds limit";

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

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<Connection, std::string> connect(const std::string& socket_path) {
  struct stat st {};
  if (::lstat(socket_path.c_str(), &st) != 0) return std::unexpected(rpc::os_error_text(errno));
  if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
    return std::unexpected(std::string("unsafe IPC socket"));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(rpc::os_error_text(errno));
  Connection conn(fd);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof addr.sun_path) return std::unexpected(rpc::os_error_text(ENAMETOOLONG));
  std::memcpy(addr.sun_path, socket_path.data(), socket_path.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    if (err != EAGAIN && err != EINPROGRESS) return std::unexpected(rpc::os_error_text(err));
  }
  auto uid = rpc::peer_uid(fd);
  if (!uid || *uid != ::geteuid())
    return std::unexpected(std::string("the IPC socket is served by another user"));
  return conn;
}

std::expected<kelo::Response, std::string> exchange(Connection connection, const std::string& request_body) {
  const int fd = connection.fd();
  if (auto t = rpc::set_timeouts(fd, kTimeoutSeconds); !t) return std::unexpected(t.error());
  if (request_body.size() > rpc::kMaxRequestBytes) return std::unexpected(std::string(kTooLarge));
  if (auto w = rpc::write_frame(fd, request_body); !w) return std::unexpected(w.error());
  auto body = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  if (!body) {
    if (body.error().kind == rpc::FrameError::Kind::BadLength) return std::unexpected(std::string(kTooLarge));
    return std::unexpected(body.error().text);
  }
  return read_response(*body);
}

std::expected<kelo::Response, std::string> connect_and_exchange(const std::string& socket_path,
                                                                const std::string& request_body) {
  auto conn = connect(socket_path);
  if (!conn) return std::unexpected(conn.error());
  return exchange(std::move(*conn), request_body);
}

bool is_answering(const std::string& socket_path) { return connect(socket_path).has_value(); }

std::expected<kelo::Response, std::string> read_response(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return std::unexpected(parsed.error().to_string());
  std::uint32_t schema_version = 0;
  bool ok = false;
  json::Value data;
  std::optional<WireError> error;
  auto r = json::Record("struct Response")
               .required("schemaVersion", schema_version)
               .required("ok", ok)
               .defaulted("data", data)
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
