/*
 * Checks the generated scripts by running them in the shells themselves. script_file writes the
 * script for the full command tree into a temporary directory, run executes a command line and
 * captures its output, and the tests compare that with the expected candidates. Bash, zsh and fish
 * must be installed for the tests to pass; the elvish part is passed over when its shell is
 * absent, and the PowerShell script is only searched as text.
 */
#include "completions.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "command_tree.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

struct Ran {
  // Stays -1 when the command could not be started or did not exit normally, so it never equals a
  // successful 0.
  int status = -1;
  std::string out;
};

// popen hands the line to sh and captures standard output only; callers that want error messages
// in a failure report add 2>&1.
Ran run(const std::string& command) {
  Ran r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  // Comes after the read loop has reached the end of the output, as closing earlier could cut the
  // command off in mid-write.
  const int status = ::pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool have(const char* program) {
  return run(std::string("command -v ") + program + " >/dev/null 2>&1").status == 0;
}

std::string script_file(const TempDir& dir, kelo::CompletionShell shell, const char* name) {
  const std::string path = dir.file(name);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a shell reads it.
  std::ofstream(path) << kelo::completion_script(kelo::command_tree(), shell);
  return path;
}

TEST(Completions, BashCompletesCommandsOptionsAndWords) {
  TempDir dir;
  const std::string file = script_file(dir, kelo::CompletionShell::Bash, "kelo.bash");
  // Sets the variables bash would set, with the cursor on the last word, and calls the function
  // directly. A last word of "" stands for a cursor after a blank. The whole line sits in single
  // quotes, so `words` must not hold one.
  auto complete = [&](const std::string& words) {
    return run(
        "bash -c 'source " + file + " && COMP_WORDS=(" + words +
        ") && COMP_CWORD=$((${#COMP_WORDS[@]}-1)) && _kelo && printf \"%s\\n\" \"${COMPREPLY[@]}\"' 2>&1");
  };
  const auto groups = complete("kelo en \"\"");
  EXPECT_EQ(complete("kelo en").out, "entries\n");
  EXPECT_EQ(complete("kelo entries ex").out, "export\n");
  EXPECT_EQ(complete("kelo entries export --format \"\"").out, "csv\njson\n");
  EXPECT_EQ(complete("kelo report --per w").out, "week\n");
  EXPECT_EQ(complete("kelo completions z").out, "zsh\n");
  const auto options = complete("kelo timers rm --");
  EXPECT_NE(options.out.find("--yes\n"), std::string::npos) << options.out;
  EXPECT_NE(options.out.find("--json\n"), std::string::npos);
  // The version option belongs to the root alone, so a subcommand must not offer it while the bare
  // program must.
  EXPECT_EQ(options.out.find("--version"), std::string::npos);
  EXPECT_NE(complete("kelo --").out.find("--version\n"), std::string::npos);
}

TEST(Completions, EveryScriptIsValidForItsShell) {
  TempDir dir;
  struct Case {
    kelo::CompletionShell shell;
    const char* program;
    const char* check;  // with {} for the file
  };
  // The file's path is appended to each check, hence the trailing blank. With -n these shells
  // parse the script without running it.
  const Case cases[] = {
      {kelo::CompletionShell::Bash, "bash", "bash -n "},
      {kelo::CompletionShell::Zsh, "zsh", "zsh -n "},
      {kelo::CompletionShell::Fish, "fish", "fish -n "},
  };
  for (const auto& c : cases) {
    if (!have(c.program)) {
      // A missing shell fails the test instead of skipping it, and the loop goes on so that the
      // others are still checked.
      ADD_FAILURE() << c.program << " is not installed (scripts/install-deps installs it)";
      continue;
    }
    const std::string file = script_file(dir, c.shell, c.program);
    const auto checked = run(std::string(c.check) + file + " 2>&1");
    EXPECT_EQ(checked.status, 0) << c.program << ": " << checked.out;
  }
  if (have("fish")) {
    const std::string file = script_file(dir, kelo::CompletionShell::Fish, "kelo.fish");
    const auto got = run("fish -c 'source " + file + "; complete -C \"kelo entries ex\"' 2>&1");
    // fish prints a candidate, a tab and its description; rfind with position 0 tests that the
    // output starts with this text.
    EXPECT_EQ(got.out.rfind("export\t", 0), 0u) << got.out;
    const auto words = run("fish -c 'source " + file + "; complete -C \"kelo entries list --status \"' 2>&1");
    EXPECT_EQ(words.out, "approved\npending\n");
  }
  if (have("elvish")) {
    // The editor's module exists only in an interactive shell: run the
    // completer as a plain function with a stand-in for its candidates.
    std::string script = kelo::completion_script(kelo::command_tree(), kelo::CompletionShell::Elvish);
    const std::string hook = "set edit:completion:arg-completer[kelo] = ";
    // Must stop the test here, since replace would throw on a position that was not found.
    ASSERT_NE(script.find(hook), std::string::npos);
    script.replace(script.find(hook), hook.size(), "var completer = ");
    // Cuts the five characters of "edit:" from each call. The shortened name no longer matches the
    // search, so the loop ends.
    for (auto at = script.find("edit:complex-candidate"); at != std::string::npos;
         at = script.find("edit:complex-candidate"))
      script.replace(at, 5, "");
    const std::string file = dir.file("kelo.elv");
    // The function has to be defined ahead of the script that calls it. The last line then calls
    // the completer with an empty final word, as if the cursor stood after --format and a blank.
    std::ofstream(file) << "fn complex-candidate {|text &display=''| put $text }\n"
                        << script << "$completer kelo entries export --format ''\n";
    const auto got = run("elvish " + file + " 2>&1");
    EXPECT_EQ(got.status, 0) << got.out;
    // elvish prints each value output with this arrow in front.
    EXPECT_NE(got.out.find("▶ csv"), std::string::npos) << got.out;
  }
  const std::string powershell =
      kelo::completion_script(kelo::command_tree(), kelo::CompletionShell::Powershell);
  EXPECT_NE(powershell.find("Register-ArgumentCompleter -Native -CommandName 'kelo'"), std::string::npos);
  EXPECT_NE(powershell.find("'kelo;entries;export' {"), std::string::npos);
  // The apostrophe in the help text must come out doubled inside the single-quoted string.
  EXPECT_NE(powershell.find("'Show the app''s window'"), std::string::npos);
}

}  // namespace
