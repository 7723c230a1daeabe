/*
 * Moves length-prefixed frames over stream sockets, with loops that carry on after partial
 * transfers and EINTR. read_frame waits in read_exact for the prefix and then the body, while
 * FrameReader keeps the same parse as state between calls to feed. Both pass the length through
 * decode_length and length_allowed before they accept a body, so they refuse the same lengths. For
 * output, write_frame encodes the prefix once and drives send_frame_from through send_until, the
 * loop that write_all uses too.
 */
#include "rpc/framing.h"

#include "util/os_error.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace rpc {

// The call is qualified because the bare name would find this function again and recurse.
std::string os_error_text(int err) { return util::os_error_text(err); }

util::Result<void, std::string> set_timeouts(int fd, int seconds) {
  timeval tv{};
  // Zero seconds means no time-out to the socket layer, so calls may then block without end.
  tv.tv_sec = seconds;
  for (int opt : {SO_RCVTIMEO, SO_SNDTIMEO}) {
    if (setsockopt(fd, SOL_SOCKET, opt, &tv, sizeof tv) != 0 && errno != ENOSYS && errno != EOPNOTSUPP)
      return std::unexpected(os_error_text(errno));
  }
  return {};
}

// recv may give less than asked, so `got` is both the progress and the next offset. A receive
// time-out that runs out comes back as an errno other than EINTR and fails the read, even when
// part of the data has arrived.
util::Result<void, std::string> read_exact(int fd, void* buf, std::size_t n) {
  auto* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = recv(fd, p + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0) {
      // At least one byte was asked for, so 0 can only mean that the peer ended the stream; errno
      // is not set in that case.
      return std::unexpected(std::string("failed to fill whole buffer"));
    } else if (errno != EINTR) {
      return std::unexpected(os_error_text(errno));
    }
  }
  return {};
}

namespace {

// Calls `send_from(sent)` until `total` bytes are out; each call sends from
// offset `sent` and returns what send(2) returns.
template <typename SendFrom>
util::Result<void, std::string> send_until(std::size_t total, SendFrom send_from) {
  std::size_t sent = 0;
  while (sent < total) {
    // The callable gets the new offset each time: if 4 of 10 bytes went out, the next call starts
    // at byte 4. A total of 0 makes no call.
    const long r = send_from(sent);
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

}  // namespace

util::Result<void, std::string> write_all(int fd, const void* buf, std::size_t n) {
  const auto* p = static_cast<const char*>(buf);
  return send_until(n, [&](std::size_t sent) { return send(fd, p + sent, n - sent, MSG_NOSIGNAL); });
}

namespace {

// Shifts make the result independent of the host's byte order: 00 10 00 01 gives 1048577. Each
// byte is widened first, so a leading byte of 0x80 or more is not shifted into the sign bit of an
// int.
std::uint32_t decode_length(const unsigned char prefix[4]) {
  return (std::uint32_t{prefix[0]} << 24) | (std::uint32_t{prefix[1]} << 16) |
         (std::uint32_t{prefix[2]} << 8) | std::uint32_t{prefix[3]};
}

// Refusing 0 also keeps wanted() above 0 while a FrameReader needs more; an empty body would leave
// it nothing to ask for.
bool length_allowed(std::uint32_t n, std::size_t max_len) { return n != 0 && n <= max_len; }

}  // namespace

std::size_t FrameReader::wanted() const {
  // The status comes first because take_body moves the body out, after which the subtraction below
  // would ask for bytes again.
  if (status_ != Status::NeedMore) return 0;
  if (prefix_got_ < 4) return 4 - prefix_got_;
  return body_len_ - body_.size();
}

std::size_t FrameReader::feed(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size() && status_ == Status::NeedMore) {
    // wanted() caps the copy at the end of the prefix or of the body, so neither is overrun. One
    // call can do both: given 13 bytes for a 5-byte body, it takes 4, then 5, and leaves 4.
    const std::size_t n = std::min(wanted(), bytes.size() - taken);
    if (prefix_got_ < 4) {
      std::memcpy(prefix_ + prefix_got_, bytes.data() + taken, n);
      prefix_got_ += n;
      if (prefix_got_ == 4) {
        const std::uint32_t len = decode_length(prefix_);
        if (!length_allowed(len, max_len_)) {
          status_ = Status::BadLength;
        } else {
          // Grown as bytes arrive, not reserved: a peer that announces a
          // large body and sends nothing costs nothing.
          body_len_ = len;
        }
      }
    } else {
      body_.append(bytes.data() + taken, n);
      if (body_.size() == body_len_) status_ = Status::Complete;
    }
    taken += n;
  }
  return taken;
}

util::Result<std::string, FrameError> read_frame(int fd, std::size_t max_len) {
  unsigned char prefix[4];
  if (auto r = read_exact(fd, prefix, 4); !r)
    return std::unexpected(FrameError{FrameError::Kind::Io, r.error()});
  const std::uint32_t n = decode_length(prefix);
  // After a refusal the body, if any, is still in the stream, so another read_frame there would
  // take its first bytes for a prefix.
  if (!length_allowed(n, max_len))
    return std::unexpected(FrameError{FrameError::Kind::BadLength, "IPC payload exceeds limit"});
  // Read straight into the text, without clearing a large reply first.
  std::string body;
  util::Result<void, std::string> read;
  // The size passed to the operation is not used: this compiler's library
  // passes the capacity there, which may exceed n.
  body.resize_and_overwrite(n, [&](char* p, std::size_t) -> std::size_t {
    read = read_exact(fd, p, n);
    // The callback can only return a size, so the error leaves through `read`; 0 keeps a partly
    // filled buffer out of the string.
    return read ? n : 0;
  });
  if (!read) return std::unexpected(FrameError{FrameError::Kind::Io, read.error()});
  return body;
}

void encode_frame_length(unsigned char prefix[4], std::size_t size) {
  // The size must fit in 32 bits, as the cast keeps only the low ones. 1048576 becomes 00 10 00
  // 00.
  const auto n = static_cast<std::uint32_t>(size);
  prefix[0] = static_cast<unsigned char>(n >> 24);
  prefix[1] = static_cast<unsigned char>(n >> 16);
  prefix[2] = static_cast<unsigned char>(n >> 8);
  prefix[3] = static_cast<unsigned char>(n);
}

long send_frame_from(int fd, const unsigned char prefix[4], std::string_view body, std::size_t sent) {
  iovec parts[2];
  std::size_t count = 0;
  // `sent` counts over prefix and body together. With a 5-byte body, sent 2 gives the last 2
  // prefix bytes and the whole body; sent 6 skips the prefix and gives 3 bytes from body offset 2.
  // The const_casts are there because iovec has no const form; sendmsg only reads the data.
  if (sent < 4) parts[count++] = {const_cast<unsigned char*>(prefix) + sent, 4 - sent};
  const std::size_t from = sent < 4 ? 0 : sent - 4;
  if (from < body.size()) parts[count++] = {const_cast<char*>(body.data()) + from, body.size() - from};
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = count;
  return sendmsg(fd, &msg, MSG_NOSIGNAL);
}

util::Result<void, std::string> write_frame(int fd, std::string_view body) {
  // The prefix and the body leave in one send where the socket takes them,
  // so the peer reads the whole frame at once instead of waking for the
  // prefix alone.
  unsigned char prefix[4];
  encode_frame_length(prefix, body.size());
  return send_until(sizeof prefix + body.size(),
                    [&](std::size_t sent) { return send_frame_from(fd, prefix, body, sent); });
}

util::Result<unsigned, std::string> peer_uid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::unexpected(os_error_text(errno));
  // A shorter answer could leave uid at its initial 0, which is root's id, so it must not pass as
  // a result.
  if (len < sizeof cred) return std::unexpected(std::string("short peer credentials"));
  return static_cast<unsigned>(cred.uid);
}

}  // namespace rpc
