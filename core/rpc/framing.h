// Length-prefixed frames over a connected stream socket: a 4-byte big-endian
// body length, then the body. Both ends of the local command socket use this;
// each call works on one descriptor owned by the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "util/result.h"

namespace rpc {

inline constexpr std::size_t kMaxRequestBytes = 1'048'576;
inline constexpr std::size_t kMaxReplyBytes = 67'108'864;

// A failed system call in the form "{description} (os error {n})".
std::string os_error_text(int err);

// Sets the receive, then the send time-out. A socket that does not support the
// option (ENOSYS, EOPNOTSUPP) goes on without it; any other failure is
// answered.
util::Result<void, std::string> set_timeouts(int fd, int seconds);

// Reads exactly n bytes; interrupted reads are repeated, an early end of the
// stream is a failure.
util::Result<void, std::string> read_exact(int fd, void* buf, std::size_t n);
// Writes all bytes without raising SIGPIPE; a send that accepts nothing fails.
util::Result<void, std::string> write_all(int fd, const void* buf, std::size_t n);

// Why a frame could not be read: the length was 0 or over the limit (and the
// body was left unread), or the stream failed.
struct FrameError {
  enum class Kind { BadLength, Io } kind;
  std::string text;
};

util::Result<std::string, FrameError> read_frame(int fd, std::size_t max_len);

// One frame read in pieces as they arrive, for a reader that must not block:
// feed it what the socket gave, asking for at most wanted() bytes so nothing
// past the frame is taken. Pure; used by one thread at a time.
class FrameReader {
 public:
  enum class Status { NeedMore, Complete, BadLength };

  explicit FrameReader(std::size_t max_len) : max_len_(max_len) {}

  // Bytes still missing from the frame (never 0 before it is complete).
  [[nodiscard]] std::size_t wanted() const;
  // Takes up to wanted() bytes of `bytes`; answers how many it took.
  std::size_t feed(std::string_view bytes);
  [[nodiscard]] Status status() const { return status_; }
  // The body once complete.
  [[nodiscard]] std::string take_body() { return std::move(body_); }

 private:
  std::size_t max_len_;
  Status status_ = Status::NeedMore;
  unsigned char prefix_[4] = {};
  std::size_t prefix_got_ = 0;
  std::string body_;
  std::size_t body_len_ = 0;
};
util::Result<void, std::string> write_frame(int fd, std::string_view body);

// The length prefix of a frame whose body holds `size` bytes.
void encode_frame_length(unsigned char prefix[4], std::size_t size);
// One send of a frame's prefix and body from byte `sent` of the two on, in
// one piece, without raising SIGPIPE: the bytes the socket took, or -1 with
// errno set. The writers loop over it, blocking or not.
long send_frame_from(int fd, const unsigned char prefix[4], std::string_view body, std::size_t sent);

// The user id of the process at the other end of a Unix-domain socket.
util::Result<unsigned, std::string> peer_uid(int fd);

}  // namespace rpc
