/*
 * Checks the manual page in two ways: the real command tree is walked and each command and
 * argument is searched for in the page, and a small hand-made tree holds text that roff would
 * misread, with the escaped result compared exactly.
 */
#include "man_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "arg_parser.h"
#include "command_tree.h"

namespace {

using kelo::CommandSpec;

// Repeats only the hyphen rule of the page's escaping, which is enough for names and usage lines
// without backslashes or a leading dot or quote.
std::string roff_of(std::string text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Every command at every depth has its subsection, and every option and
// argument that its help lists is on the page.
TEST(ManPage, ListsEveryCommandAndArgumentOfTheTree) {
  const CommandSpec root = kelo::command_tree();
  const std::string page = kelo::man_page(root);
  std::size_t commands = 0;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(std::vector<const CommandSpec*>&)> visit = [&](std::vector<const CommandSpec*>& path) {
    // The root alone has path size 1; it has no subsection under COMMANDS, so it is passed over.
    if (path.size() > 1) {
      ++commands;
      EXPECT_NE(page.find(".SS \"" + roff_of(kelo::usage_line(path)) + "\"\n"), std::string::npos)
          << kelo::usage_line(path);
      for (const auto& a : path.back()->args) {
        // A positional has no long name and is looked up by its value name. An option such as
        // dry-run is looked up as \-\-dry\-run, anywhere in the page.
        const std::string name = a.long_name.empty() ? a.value_name : "\\-\\-" + roff_of(a.long_name);
        EXPECT_NE(page.find(name), std::string::npos) << kelo::usage_line(path) << " " << name;
      }
    }
    for (const auto& sub : path.back()->subcommands) {
      path.push_back(&sub);
      visit(path);
      path.pop_back();
    }
  };
  std::vector<const CommandSpec*> path{&root};
  visit(path);
  EXPECT_GT(commands, root.subcommands.size()) << "subcommands of groups are on the page too";
  EXPECT_TRUE(page.starts_with(".TH KELO 1 \"\" \"kelo " + root.version + "\""));
}

TEST(ManPage, TextCannotBecomeRoffRequests) {
  CommandSpec root;
  root.name = "kelo";
  root.about = "a \\ b";
  root.version = "1";
  // The single newline keeps the quoted line in the first paragraph, where it starts a line and
  // needs its own guard; the blank line begins the second .PP.
  root.after_help = ".start of a paragraph\n'quoted line\n\nsecond paragraph";
  CommandSpec sub;
  sub.name = "sub";
  sub.about = "x";
  sub.args = {kelo::flag("dry-run", ".hidden request")};
  root.subcommands.push_back(sub);
  const std::string page = kelo::man_page(root);
  EXPECT_NE(page.find("kelo \\- a \\e b\n"), std::string::npos);
  EXPECT_NE(page.find(".PP\n\\&.start of a paragraph\n\\&'quoted line\n.PP\nsecond paragraph\n"),
            std::string::npos);
  EXPECT_NE(page.find(".TP\n\\fB\\-\\-dry\\-run\\fR\n\\&.hidden request\n"), std::string::npos);
}

}  // namespace
