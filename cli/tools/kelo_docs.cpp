// Writes kelo's manual page or one shell's completion script to a file, at
// build time, from the same command tree that kelo parses with: the package
// installs what this prints.
//   kelo_docs man OUT
//   kelo_docs completions SHELL OUT
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "command_tree.h"
#include "completions.h"
#include "man_page.h"
#include "word_lists.h"

namespace {

int usage() {
  std::fputs("usage: kelo_docs man OUT | kelo_docs completions SHELL OUT\n", stderr);
  return 2;
}

int write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "kelo_docs: could not write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const kelo::CommandSpec tree = kelo::command_tree();
  if (argc == 3 && std::string_view(argv[1]) == "man") return write(argv[2], kelo::man_page(tree));
  if (argc == 4 && std::string_view(argv[1]) == "completions") {
    if (auto shell = kelo::value_of<kelo::CompletionShell>(argv[2], kelo::kCompletionShellWords))
      return write(argv[3], kelo::completion_script(tree, *shell));
  }
  return usage();
}
