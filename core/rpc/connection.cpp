#include "rpc/connection.h"

#include <unistd.h>

#include "rpc/framing.h"

namespace rpc {

namespace {

// Closes the connection however serving it ends.
struct OwnedFd {
  int fd;
  ~OwnedFd() { close(fd); }
};

}  // namespace

std::string answer(std::string_view body, const RequestHandler& handle) {
  auto request = parse_request(body);
  if (!request) return std::string(kInvalidRequestReply);
  return handle(std::move(*request)).to_json();
}

void serve_connection(int fd, const RequestHandler& handle) {
  OwnedFd owned{fd};
  if (!set_timeouts(fd, kConnectionTimeoutSeconds)) return;
  auto body = read_frame(fd, kMaxRequestBytes);
  const std::string reply = body ? answer(*body, handle) : std::string(kInvalidRequestReply);
  // A reply the peer may not take is not sent at all; the peer sees the end
  // of the stream. A failed write has no one left to tell.
  if (reply.size() > kMaxReplyBytes) return;
  (void)write_frame(fd, reply);
}

}  // namespace rpc
