// rpc_probe SOCKET: a minimal client of the local command socket for the
// whole-program tests. Sends standard input as one request frame, prints the
// reply body to standard output. Exit status: 0 a reply came, 2 no
// connection, 3 the connection closed without a reply.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "rpc/framing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: rpc_probe SOCKET\n";
    return 64;
  }
  const std::string body((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("connect");
    return 2;
  }
  (void)rpc::write_frame(fd, body);
  auto reply = rpc::read_frame(fd, rpc::kMaxReplyBytes);
  close(fd);
  if (!reply) return 3;
  std::cout << *reply;
  return 0;
}
