#include "program.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "activity/clock.h"
#include "args.h"
#include "command_tree.h"
#include "envelope.h"
#include "render.h"
#include "run_command.h"

namespace kelo {

namespace {

void write_out(FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

// A usage error: the envelope when "--json" was typed, else the text on
// standard error.
int usage_error(bool json_mode, const std::string& text) {
  if (json_mode) {
    write_out(stdout, envelope_line(Response::invalid_argument(text), true));
  } else {
    write_out(stderr, text);
  }
  return 2;
}

int print_outcome(const Args& args, RunOutcome outcome) {
  if (const auto* ready = std::get_if<ReadyText>(&outcome)) {
    write_out(stdout, ready->text);
    return 0;
  }
  Response& reply = std::get<Response>(outcome);
  if (args.json) {
    write_out(stdout, envelope_line(reply, args.full));
    return exit_code(reply);
  }
  if (reply.error) {
    std::string text = reply.error->message + "\n";
    for (const auto& c : reply.error->candidates) text += "  " + c + "\n";
    write_out(stderr, text);
    return exit_code(reply);
  }
  if (reply.data) {
    std::string text;
    render::render(text, args.command ? &*args.command : nullptr, std::move(*reply.data), args.full,
                   activity::now_ms());
    write_out(stdout, text);
  }
  return exit_code(reply);
}

}  // namespace

int entry(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool json_mode = false;
  for (const auto& a : args)
    if (a == "--json") json_mode = true;

  const CommandSpec tree = command_tree();
  ParseOutcome parsed = parse_args(tree, args);
  switch (parsed.kind) {
    case ParseOutcome::Kind::Help:
    case ParseOutcome::Kind::Version:
      write_out(stdout, parsed.text);
      return 0;
    case ParseOutcome::Kind::UsageError:
      return usage_error(json_mode, parsed.text);
    case ParseOutcome::Kind::Parsed:
      break;
  }
  std::expected<Args, UsageError> read;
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
