#include "program.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "activity/clock.h"
#include "args.h"
#include "command_tree.h"
#include "envelope.h"
#include "render.h"
#include "render_helpers.h"
#include "run_command.h"
#include "util/os_error.h"

namespace kelo {

namespace {

// Writes and flushes; 0, or the errno of the failed write.
int write_out(FILE* to, const std::string& text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
  const bool flushed = std::fflush(to) == 0;
  if (written && flushed) return 0;
  return errno != 0 ? errno : EIO;
}

// Standard output that could not take the result (a full disk, a closed
// pipe) makes the run a failure that names the system's reason.
int written_or_failed(int err, int code) {
  if (err == 0) return code;
  std::clearerr(stdout);
  (void)write_out(stderr, "kelo: could not write the output: " + util::os_error_text(err) + "\n");
  return 1;
}

// A usage error: the envelope when "--json" was typed, else the text on
// standard error.
int usage_error(bool json_mode, const std::string& text) {
  if (json_mode)
    return written_or_failed(write_out(stdout, envelope_line(Response::invalid_argument(text), true)), 2);
  (void)write_out(stderr, text);
  return 2;
}

int print_outcome(const Args& args, RunOutcome outcome) {
  if (auto* ready = std::get_if<ReadyText>(&outcome)) {
    // Text for a file or a pipe stays byte for byte; on a terminal the prompt
    // comes back on a line of its own and stored control characters show.
    if (::isatty(STDOUT_FILENO) == 1) {
      ready->text = render::escape_controls(ready->text);
      if (!ready->text.empty() && !ready->text.ends_with('\n')) ready->text += '\n';
    }
    return written_or_failed(write_out(stdout, ready->text), 0);
  }
  Response& reply = std::get<Response>(outcome);
  if (args.json)
    return written_or_failed(write_out(stdout, envelope_line(reply, args.full)), exit_code(reply));
  if (reply.error) {
    std::string text = reply.error->message + "\n";
    for (const auto& c : reply.error->candidates) text += "  " + c + "\n";
    (void)write_out(stderr, render::escape_controls(text));
    return exit_code(reply);
  }
  if (reply.data) {
    std::string text;
    render::render(text, args.command ? &*args.command : nullptr, std::move(*reply.data), args.full,
                   activity::now_ms());
    return written_or_failed(write_out(stdout, render::escape_controls(text)), exit_code(reply));
  }
  return exit_code(reply);
}

}  // namespace

int entry(int argc, char** argv) {
  // A closed pipe on standard output is a failed write with its own message,
  // not a silent death by signal.
  ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  bool json_mode = false;
  for (const auto& a : args)
    if (a == "--json") json_mode = true;

  const CommandSpec tree = command_tree(args.empty() ? std::string_view() : std::string_view(args.front()));
  ParseOutcome parsed = parse_args(tree, args);
  switch (parsed.kind) {
    case ParseOutcome::Kind::Help:
    case ParseOutcome::Kind::Version:
      return written_or_failed(write_out(stdout, parsed.text), 0);
    case ParseOutcome::Kind::UsageError:
      return usage_error(json_mode, parsed.text);
    case ParseOutcome::Kind::Parsed:
      break;
  }
  util::Result<Args, UsageError> read;
  try {
    read = args_from_matches(parsed.matches);
  } catch (const std::exception& e) {
    write_out(stderr, std::string("kelo: internal error: ") + e.what() + "\n");
    return 1;
  }
  if (!read) return usage_error(json_mode, usage_error_text(command_tree(), read.error().message));
  return print_outcome(*read, run_command(*read, real_runtime()));
}

}  // namespace kelo
