/*
 * Builds the manual page by appending roff text to one string, section by section. man_page writes
 * the header, description and global options, then hands each top-level command to write_command,
 * which recurses through the subcommands with a path from the root. Text from the command tree
 * passes through roff(), while requests and font escapes are written directly.
 */
#include "man_page.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "arg_parser.h"

namespace kelo {

namespace {

using Path = std::vector<const CommandSpec*>;

// Text safe in roff: backslashes escaped, hyphens as real minus signs (so
// that options can be searched and copied), and a line never starting with a
// control character.
std::string roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    // \& has no width but keeps the dot or quote from being first on its line: "a\n.b" becomes
    // "a\n\&.b". The start of the text counts as a line start too.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = c == '\n';
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

void write_rows(std::string& out, const std::vector<HelpRow>& rows) {
  for (const auto& row : rows) {
    // The indentation of the --help row is dropped. For an empty or blank text the search gives
    // npos, which substr would throw on, so 0 is used.
    const auto start = row.left.find_first_not_of(' ');
    out += ".TP\n\\fB" + roff(row.left.substr(start == std::string::npos ? 0 : start)) + "\\fR\n";
    // An entry without help text still needs a body line after its .TP tag, hence the bare \&.
    out += (row.right.empty() ? std::string("\\&") : roff(row.right)) + "\n";
  }
}

// path must end with the command to write and is left as it was found.
void write_command(std::string& out, Path& path) {
  const CommandSpec& cmd = *path.back();
  const HelpSections sections = help_sections(path);
  out += ".SS \"" + roff(usage_line(path)) + "\"\n" + roff(cmd.about) + "\n";
  if (!sections.arguments.empty()) {
    out += ".PP\nArguments:\n.RS\n";
    write_rows(out, sections.arguments);
    out += ".RE\n";
  }
  // The command's own options come first; the global ones and help follow
  // and are listed once, under OPTIONS.
  const auto own_count = static_cast<std::ptrdiff_t>(
      std::ranges::count_if(cmd.args, [](const ArgSpec& a) { return a.kind != ArgKind::Positional; }));
  // This relies on help_sections giving one row for each non-positional argument, in front: with
  // two flags and one positional, own_count is 2 and the first two rows are taken.
  const std::vector<HelpRow> own(sections.options.begin(), sections.options.begin() + own_count);
  if (!own.empty()) {
    out += ".PP\nOptions:\n.RS\n";
    write_rows(out, own);
    out += ".RE\n";
  }
  for (const auto& sub : cmd.subcommands) {
    path.push_back(&sub);
    write_command(out, path);
    path.pop_back();
  }
}

}  // namespace

std::string man_page(const CommandSpec& root) {
  std::string out = fmt::format(".TH KELO 1 \"\" \"kelo {}\" \"User Commands\"\n", roff(root.version));
  out += ".SH NAME\nkelo \\- " + roff(root.about) + "\n";
  out += ".SH SYNOPSIS\n.B kelo\n[\\fIOPTIONS\\fR] [\\fICOMMAND\\fR]\n";
  out += ".SH DESCRIPTION\n";
  for (std::size_t start = 0; start < root.after_help.size();) {
    auto end = root.after_help.find("\n\n", start);
    // npos must not reach the step below: npos + 2 wraps to 1 and the loop would start over. For
    // "a\n\nb" the pieces are 0 to 1 and 3 to 4, then start is 6 and the loop ends.
    if (end == std::string::npos) end = root.after_help.size();
    out += ".PP\n" + roff(root.after_help.substr(start, end - start)) + "\n";
    start = end + 2;
  }
  Path path{&root};
  out += ".SH OPTIONS\n";
  write_rows(out, help_sections(path).options);
  out += ".SH COMMANDS\n";
  for (const auto& sub : root.subcommands) {
    path.push_back(&sub);
    write_command(out, path);
    path.pop_back();
  }
  // This text carries its own font escapes, so it must not go through roff(), which would turn
  // their backslashes into visible ones.
  out +=
      ".SH FILES\n"
      ".TP\n\\fI$XDG_DATA_HOME/hourlark/activity.db\\fR\n"
      "The database (by default under \\fI~/.local/share\\fR).\n"
      ".TP\n\\fI$XDG_CONFIG_HOME/hourlark/settings.json\\fR\n"
      "The settings (by default under \\fI~/.config\\fR).\n"
      ".TP\n\\fI$XDG_RUNTIME_DIR/hourlark/\\fR\n"
      "The socket of the running app (without a runtime folder: \\fI~/.cache/hourlark/cli\\fR).\n";
  out += ".SH SEE ALSO\n\\fBhourlark\\fR, the desktop app that does the tracking.\n";
  return out;
}

}  // namespace kelo
