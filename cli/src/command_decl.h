// The grammar of kelo's command line as plain data: commands with their
// descriptions, arguments and subcommands. The tree is declared once
// (command_tree.cpp); parsing, help texts and the completion scripts are all
// derived from it. Pure values; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// What the parser accepts as an argument's value.
enum class ValueKind {
  Text,     // any text
  Path,     // any text, taken as a file-system path
  Bool,     // exactly "true" or "false"
  U64,      // an unsigned 64-bit whole number
  U32,      // an unsigned 32-bit whole number
  Decimal,  // a decimal number (64-bit floating point)
  Word,     // one word of a closed list
};

enum class ArgKind {
  Flag,        // a switch without a value
  Option,      // --name VALUE (or --name=VALUE)
  Positional,  // a value at its place among the command's positional values
};

struct ArgSpec {
  ArgKind kind = ArgKind::Flag;
  // Where the value is stored: an option's long name with "-" turned into
  // "_", a positional argument's value name in lower case.
  std::string id;
  std::string long_name;  // without the leading "--"; empty for positionals
  char short_name = 0;    // 0 when none
  std::string value_name;
  std::string help;
  ValueKind value_kind = ValueKind::Text;
  std::vector<std::string> words;  // the closed list of a Word, or true/false
  std::optional<std::string> default_value;
  bool required = false;
  bool many = false;                   // a positional list of one or more values
  bool global = false;                 // accepted after any subcommand too
  std::vector<std::string> conflicts;  // ids of arguments it refuses

  // Fluent setters so that the tree reads like its tables.
  ArgSpec& with_help(std::string text) {
    help = std::move(text);
    return *this;
  }
  ArgSpec& with_short(char c) {
    short_name = c;
    return *this;
  }
  ArgSpec& with_default(std::string v) {
    default_value = std::move(v);
    return *this;
  }
  ArgSpec& is_required() {
    required = true;
    return *this;
  }
  ArgSpec& is_many() {
    many = true;
    return *this;
  }
  ArgSpec& is_global() {
    global = true;
    return *this;
  }
  ArgSpec& refusing(std::vector<std::string> ids) {
    conflicts = std::move(ids);
    return *this;
  }
  bool takes_value() const { return kind != ArgKind::Flag; }
};

struct CommandSpec {
  std::string name;
  std::string about;
  std::vector<ArgSpec> args;
  std::vector<CommandSpec> subcommands;
  bool needs_subcommand = false;
  std::string version;     // root only
  std::string after_help;  // root only

  const CommandSpec* find_subcommand(std::string_view n) const {
    for (const auto& c : subcommands)
      if (c.name == n) return &c;
    return nullptr;
  }
};

// Builders for the three kinds of argument. The id is derived as above.
ArgSpec flag(std::string long_name, std::string help = {});
ArgSpec option(std::string long_name, std::string value_name, ValueKind kind, std::string help = {});
ArgSpec word_option(std::string long_name, std::string value_name, std::vector<std::string> words,
                    std::string help = {});
ArgSpec positional(std::string value_name, ValueKind kind = ValueKind::Text);
ArgSpec word_positional(std::string value_name, std::vector<std::string> words);

}  // namespace kelo
