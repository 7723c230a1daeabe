// hourlark-ml: the learning sidecar. With "--version" it prints its name and
// protocol version; otherwise it answers JSON request lines on standard input
// with reply lines until the input ends.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "engine.h"
#include "line_loop.h"
#include "util/fd.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("hourlark-ml %s\n", hourlark_ml::kProtocolVersion);
      return 0;
    }
  }
  // The desktop program starts us with SIGPIPE ignored, a shell with it at
  // its default; ignore it either way, so that a reply to a reader that has
  // gone away fails as a write error, which ends the loop and the program
  // with status 0.
  std::signal(SIGPIPE, SIG_IGN);

  // Replies go only to a private copy of the pipe we were given; anything
  // else written to standard output lands on standard error instead.
  const util::Fd channel(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  ::dup2(STDERR_FILENO, STDOUT_FILENO);

  {
    hourlark_ml::Engine engine;
    hourlark_ml::serve_lines(STDIN_FILENO, channel.get(),
                             [&engine](std::string_view line) { return engine.handle(line); });
  }
  return 0;
}
