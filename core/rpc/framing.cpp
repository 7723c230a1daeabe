#include "rpc/framing.h"

#include "util/os_error.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <fmt/format.h>

#include <vector>

namespace rpc {

std::string os_error_text(int err) { return util::os_error_text(err); }

std::expected<void, std::string> set_timeouts(int fd, int seconds) {
  timeval tv{};
  tv.tv_sec = seconds;
  for (int opt : {SO_RCVTIMEO, SO_SNDTIMEO}) {
    if (setsockopt(fd, SOL_SOCKET, opt, &tv, sizeof tv) != 0 && errno != ENOSYS && errno != EOPNOTSUPP)
      return std::unexpected(os_error_text(errno));
  }
  return {};
}

std::expected<void, std::string> read_exact(int fd, void* buf, std::size_t n) {
  auto* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, p + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      return std::unexpected(std::string("failed to fill whole buffer"));
    } else if (errno != EINTR) {
      return std::unexpected(os_error_text(errno));
    }
  }
  return {};
}

std::expected<void, std::string> write_all(int fd, const void* buf, std::size_t n) {
  const auto* p = static_cast<const char*>(buf);
  std::size_t sent = 0;
  while (sent < n) {
    ssize_t r = send(fd, p + sent, n - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += static_cast<std::size_t>(r);
    } else if (r == 0) {
      return std::unexpected(std::string("failed to write whole buffer"));
    } else if (errno != EINTR) {
      return std::unexpected(os_error_text(errno));
    }
  }
  return {};
}

std::expected<std::string, FrameError> read_frame(int fd, std::size_t max_len) {
  unsigned char prefix[4];
  if (auto r = read_exact(fd, prefix, 4); !r) return std::unexpected(FrameError{FrameError::Kind::Io, r.error()});
  std::uint32_t n = (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
                    (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
  if (n == 0 || n > max_len)
    return std::unexpected(FrameError{FrameError::Kind::BadLength, "IPC payload exceeds limit"});
  std::string body(n, '\0');
  if (auto r = read_exact(fd, body.data(), n); !r)
    return std::unexpected(FrameError{FrameError::Kind::Io, r.error()});
  return body;
}

std::expected<void, std::string> write_frame(int fd, std::string_view body) {
  auto n = static_cast<std::uint32_t>(body.size());
  unsigned char prefix[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                             static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  if (auto r = write_all(fd, prefix, 4); !r) return r;
  return write_all(fd, body.data(), body.size());
}

std::expected<unsigned, std::string> peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::unexpected(os_error_text(errno));
  if (len < sizeof cred) return std::unexpected(std::string("short peer credentials"));
  return static_cast<unsigned>(cred.uid);
}

}  // namespace rpc
