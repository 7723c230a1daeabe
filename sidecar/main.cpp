// hourlark-ml: the learning sidecar. With "--version" it prints its name and
// protocol version; otherwise it answers JSON request lines on standard input
// with reply lines until the input ends. Training runs in a short-lived copy
// of this program started with "--one-request", which answers the one
// request line on its standard input and ends.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "child_process.h"
#include "engine.h"
#include "line_loop.h"
#include "util/fd.h"

namespace {

// This program's own file, for the copies that train; empty when unknown
// (the sidecar then trains in its own process).
std::string own_program() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

hourlark_ml::Engine serving_engine() {
  auto language_model = std::make_unique<hourlark_ml::AbsentLanguageModel>();
  const std::string self = own_program();
  if (self.empty()) return hourlark_ml::Engine(std::move(language_model));
  return hourlark_ml::Engine(std::move(language_model), [self](std::string_view line) {
    return hourlark_ml::run_child({self, std::string(hourlark_ml::kOneRequestArgument)},
                                  std::string(line) + "\n");
  });
}

}  // namespace

int main(int argc, char** argv) {
  bool one_request = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("hourlark-ml %s\n", hourlark_ml::kProtocolVersion);
      return 0;
    }
    if (std::string_view(argv[i]) == hourlark_ml::kOneRequestArgument) one_request = true;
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

  if (one_request) {
    // The copy that trains: its memory goes back to the system as it ends.
    hourlark_ml::Engine engine;
    bool answered = false;
    hourlark_ml::serve_lines(STDIN_FILENO, channel.get(), [&](std::string_view line) {
      answered = true;
      return engine.handle(line);
    });
    return answered ? 0 : 1;
  }

  {
    hourlark_ml::Engine engine = serving_engine();
    hourlark_ml::serve_lines(STDIN_FILENO, channel.get(),
                             [&engine](std::string_view line) { return engine.handle(line); });
  }
  return 0;
}
