/*
 * Opens and serves the two ends of a local stream socket that carries framed messages. The client
 * end is handed out only after the socket file, and then the process behind it, have passed an
 * ownership check; the server end passes one frame through answer and writes back what that
 * returns.
 */
#include "rpc/connection.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "rpc/framing.h"
#include "util/os_error.h"

namespace rpc {

util::Result<util::Fd, std::string> connect_to_server(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::unexpected(util::os_error_text(errno));
  // lstat does not follow a symbolic link, so a link fails S_ISSOCK. Mode 0600 passes the mask
  // 077, while 0660 leaves 060 and is refused.
  if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return std::unexpected(std::string("unsafe IPC socket"));
  util::Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(util::os_error_text(errno));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path that would fill sun_path is refused too, which leaves at least one zero byte from
  // addr{} to end the copied name.
  if (path.size() >= sizeof addr.sun_path) return std::unexpected(util::os_error_text(ENAMETOOLONG));
  std::memcpy(addr.sun_path, path.data(), path.size());
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EAGAIN &&
      errno != EINPROGRESS)
    return std::unexpected(util::os_error_text(errno));
  auto uid = peer_uid(fd.get());
  if (!uid || *uid != geteuid())
    return std::unexpected(std::string("the IPC socket is served by another user"));
  return fd;
}

std::string answer(std::string_view body, const RequestHandler& handle) {
  auto request = parse_request(body);
  if (!request) return std::string(kInvalidRequestReply);
  return handle(std::move(*request)).to_json();
}

void serve_connection(int fd, const RequestHandler& handle) {
  // Closes the descriptor on each return below, the early ones included.
  const util::Fd owned(fd);
  if (!set_timeouts(fd, kConnectionTimeoutSeconds)) return;
  auto body = read_frame(fd, kMaxRequestBytes);
  const std::string reply = body ? answer(*body, handle) : std::string(kInvalidRequestReply);
  // A reply the peer may not take is not sent at all; the peer sees the end
  // of the stream. A failed write has no one left to tell.
  if (reply.size() > kMaxReplyBytes) return;
  (void)write_frame(fd, reply);
}

}  // namespace rpc
