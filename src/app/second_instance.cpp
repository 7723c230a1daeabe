#include "app/second_instance.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>

#include "rpc/connection.h"
#include "rpc/framing.h"
#include "rpc/protocol.h"
#include "rpc/socket_path.h"

namespace lib {

bool is_background_launch(const std::vector<std::string>& args) {
  return std::ranges::find(args, std::string("--background")) != args.end();
}

bool hand_over_launch(const std::string& data_dir, const std::vector<std::string>& args,
                      std::chrono::milliseconds reply_timeout) {
  auto paths = rpc::socket_paths(data_dir);
  if (!paths) return false;
  auto fd = rpc::connect_to_server(paths->path);
  if (!fd) return false;
  // Without "--background" the running program shows its main window, as a
  // second start of a desktop program does; with it, nothing changes there.
  rpc::Request request;
  if (is_background_launch(args)) {
    request.operation = rpc::op::Hello{};
  } else {
    request.operation = rpc::op::AppOpen{.review = false};
  }
  timeval limit{};
  limit.tv_sec = reply_timeout.count() / 1000;
  limit.tv_usec = static_cast<suseconds_t>(reply_timeout.count() % 1000) * 1000;
  setsockopt(fd->get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd->get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (!rpc::write_frame(fd->get(), rpc::write_request(request))) return false;
  // The reply only confirms what the connection showed: the program runs.
  (void)rpc::read_frame(fd->get(), rpc::kMaxReplyBytes);
  return true;
}

}  // namespace lib
