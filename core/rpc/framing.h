// Length-prefixed frames over a connected stream socket: a 4-byte big-endian
// body length, then the body. Both ends of the local command socket use this;
// each call works on one descriptor owned by the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace rpc {

inline constexpr std::size_t kMaxRequestBytes = 1'048'576;
inline constexpr std::size_t kMaxReplyBytes = 67'108'864;

// A failed system call in the form "{description} (os error {n})".
std::string os_error_text(int err);

// Sets the receive, then the send time-out. A socket that does not support the
// option (ENOSYS, EOPNOTSUPP) goes on without it; any other failure is
// answered.
std::expected<void, std::string> set_timeouts(int fd, int seconds);

// Reads exactly n bytes; interrupted reads are repeated, an early end of the
// stream is a failure.
std::expected<void, std::string> read_exact(int fd, void* buf, std::size_t n);
// Writes all bytes without raising SIGPIPE; a send that accepts nothing fails.
std::expected<void, std::string> write_all(int fd, const void* buf, std::size_t n);

// Why a frame could not be read: the length was 0 or over the limit (and the
// body was left unread), or the stream failed.
struct FrameError {
  enum class Kind { BadLength, Io } kind;
  std::string text;
};

std::expected<std::string, FrameError> read_frame(int fd, std::size_t max_len);
std::expected<void, std::string> write_frame(int fd, std::string_view body);

// The user id of the process at the other end of a Unix-domain socket.
std::expected<unsigned, std::string> peer_uid(int fd);

}  // namespace rpc
