// The argument parser driven by a command tree (command_decl.h): matches the
// process arguments against the tree and yields typed matches, a help or
// version text, or a usage error with its full text. Also writes the help
// texts. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_decl.h"

namespace kelo {

// A value converted to its argument's kind: bool for flags and true/false
// values, text for text, paths and words, u64 for counts, double for decimals.
struct ArgValue {
  enum class Type { Bool, Text, Unsigned, Decimal };
  Type type = Type::Bool;
  bool flag = false;
  std::string text;
  std::uint64_t number = 0;
  double decimal = 0;

  static ArgValue of(bool v) {
    ArgValue a;
    a.type = Type::Bool;
    a.flag = v;
    return a;
  }
  static ArgValue of(std::string v) {
    ArgValue a;
    a.type = Type::Text;
    a.text = std::move(v);
    return a;
  }
  static ArgValue of(std::uint64_t v) {
    ArgValue a;
    a.type = Type::Unsigned;
    a.number = v;
    return a;
  }
  static ArgValue of(double v) {
    ArgValue a;
    a.type = Type::Decimal;
    a.decimal = v;
    return a;
  }
};

// The matches of one command level: every given or defaulted value under its
// argument id, and the chosen subcommand with its own matches. The global
// options are stored at the root level wherever they were typed.
struct Matches {
  std::map<std::string, std::vector<ArgValue>, std::less<>> values;
  std::string subcommand;
  std::unique_ptr<Matches> sub;

  const std::vector<ArgValue>* find(std::string_view id) const {
    auto it = values.find(id);
    return it == values.end() ? nullptr : &it->second;
  }
};

struct ParseOutcome {
  enum class Kind { Parsed, Help, Version, UsageError };
  Kind kind = Kind::Parsed;
  std::string text;  // the help, version or error text, ending with a line feed
  Matches matches;   // Parsed only
};

// `args` are the process arguments after the program name.
ParseOutcome parse_args(const CommandSpec& root, const std::vector<std::string>& args);

// One line of a help section: "--limit <N>" and what it does.
struct HelpRow {
  std::string left;
  std::string right;
};

// What the help of the command at the end of `path` lists, section by
// section: its subcommands, its positional arguments, and its options with
// the global ones (below the root), help and version. The manual page is
// written from the same rows.
struct HelpSections {
  std::vector<HelpRow> commands;
  std::vector<HelpRow> arguments;
  std::vector<HelpRow> options;
};
HelpSections help_sections(const std::vector<const CommandSpec*>& path);

// The help of the command at the end of `path` (the root first).
std::string help_text(const std::vector<const CommandSpec*>& path);

// A usage error's full text: "error: {message}", the root's usage line and a
// pointer to --help.
std::string usage_error_text(const CommandSpec& root, std::string_view message);

// "kelo timers rm [OPTIONS] <TIMER>".
std::string usage_line(const std::vector<const CommandSpec*>& path);

}  // namespace kelo
