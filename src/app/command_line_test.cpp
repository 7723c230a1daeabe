/*
 * Runs read_command_line over a table of argument lists and checks both the action and the option
 * reported as unknown.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace lib {
namespace {

TEST(CommandLine, AnswersHelpAndVersionAndRefusesUnknownOptions) {
  using A = CommandLine::Action;
  // The rows fix the scan's order: --version before --frobnicate answers the version, but
  // --frobnicate before --help is a usage error. Options match whole and by case, so --Background
  // and --background=yes are refused, while a lone - passes as a word.
  struct Case {
    std::vector<std::string> args;
    A action;
    std::string unknown;
  } cases[] = {
      {{"hourlark"}, A::start, ""},
      {{"hourlark", "--background"}, A::start, ""},
      {{"hourlark", "--automation", "--background"}, A::start, ""},
      {{"hourlark", "--help"}, A::help, ""},
      {{"hourlark", "-h"}, A::help, ""},
      {{"hourlark", "--background", "--version"}, A::version, ""},
      {{"hourlark", "--version", "--frobnicate"}, A::version, ""},
      {{"hourlark", "--frobnicate", "--help"}, A::usage_error, "--frobnicate"},
      {{"hourlark", "--Background"}, A::usage_error, "--Background"},
      {{"hourlark", "--background=yes"}, A::usage_error, "--background=yes"},
      {{"hourlark", "-x"}, A::usage_error, "-x"},
      {{"hourlark", "somefile"}, A::start, ""},
      {{"hourlark", "-"}, A::start, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = read_command_line(c.args);
    EXPECT_EQ(line.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(line.unknown, c.unknown) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace lib
