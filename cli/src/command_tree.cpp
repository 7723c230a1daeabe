/*
 * Builds kelo's command tree as nested CommandSpec values, either whole or cut down to the one
 * top-level command that the first word names. Small helpers make single arguments and commands,
 * shared sets supply the options that several commands have in common, and one builder function
 * per group assembles its branch. command_tree() picks builders from a static table and hangs
 * their results under a root that carries the global options. Each call builds a fresh tree and
 * returns it by value, so the only shared state is constant. Nothing here parses input or runs a
 * command.
 */
#include "command_tree.h"

#include <algorithm>

#include "util/unicode.h"
#include "word_lists.h"

namespace kelo {

namespace {

// Only hyphens change: all-pending becomes all_pending, while from stays from. Lists passed to
// refusing() must use this form, which is why approve refuses "all_pending" and not "all-pending".
std::string id_of_long(const std::string& long_name) {
  std::string id = long_name;
  std::replace(id.begin(), id.end(), '-', '_');
  return id;
}

// Constructed during static initialization, so no other source file may build a tree from its own
// static initializer: this list might not exist yet. option() copies it into each Bool argument.
const std::vector<std::string> kTrueFalse{"true", "false"};

// Leaves default_value unset, so the tree itself does not turn a missing --billable into false.
ArgSpec bool_option(std::string long_name, std::string value_name, std::string help = {}) {
  return option(std::move(long_name), std::move(value_name), ValueKind::Bool, std::move(help));
}

ArgSpec text_option(std::string long_name, std::string value_name, std::string help = {}) {
  return option(std::move(long_name), std::move(value_name), ValueKind::Text, std::move(help));
}

// needs_subcommand keeps its false default here. The root is built this way too, so kelo with no
// command at all remains valid grammar.
CommandSpec command(std::string name, std::string about, std::vector<ArgSpec> args = {}) {
  CommandSpec c;
  c.name = std::move(name);
  c.about = std::move(about);
  c.args = std::move(args);
  return c;
}

// needs_subcommand is set without looking at the list, so an empty list would describe a command
// that can never be completed.
CommandSpec group(std::string name, std::string about, std::vector<CommandSpec> subcommands) {
  CommandSpec c = command(std::move(name), std::move(about));
  c.subcommands = std::move(subcommands);
  c.needs_subcommand = true;
  return c;
}

// The two vectors must be distinct: inserting a vector's own range into itself is undefined,
// because growing it can invalidate the iterators being read.
void append(std::vector<ArgSpec>& to, const std::vector<ArgSpec>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Keeps the order of the parts and of the arguments within them, which matters for positionals.
// Duplicates are not removed, so sets joined for one command must not share an id; two arguments
// with the same id would store their values in the same place.
std::vector<ArgSpec> join(std::vector<std::vector<ArgSpec>> parts) {
  std::vector<ArgSpec> all;
  for (auto& p : parts) append(all, p);
  return all;
}

// ---- shared option sets ----------------------------------------------------

std::vector<ArgSpec> range_args() {
  // Each refusal is written on both sides, so a clash shows whichever argument is looked at first:
  // last refuses from, and from refuses last. The only pair allowed together is from and to. A new
  // way to give a range has to be added to the list of each option it clashes with.
  return {
      text_option("period", "PERIOD",
                  "today, yesterday, a weekday, this-week, last-week, this-month or last-month")
          .refusing({"from", "to", "last"}),
      text_option("from", "FROM", "Start: a date, a date-time or a word such as monday")
          .refusing({"period", "last"}),
      text_option("to", "TO", "End, inclusive for a date: --to 2026-09-30 covers that whole day")
          .refusing({"period", "last"}),
      text_option("last", "LAST", "The time up to now, such as 90m, 12h, 7d or 2w")
          .refusing({"period", "from", "to"}),
  };
}

// Only status has a closed word list. Project, client and category are Text, so the grammar
// accepts any name, including none, and leaves matching it to the code that runs the command.
// These ids must stay distinct from those of range_args(), since list, export and report join both
// sets.
std::vector<ArgSpec> filter_args() {
  return {
      text_option("project", "PROJECT", "A project, or none"),
      text_option("client", "CLIENT", "A client, or none"),
      text_option("category", "CATEGORY", "A category, or none"),
      text_option("app", "APP", "An app name or website domain"),
      word_option("status", "STATUS", word_vector(kStatusFilterWords)),
      bool_option("billable", "BILLABLE"),
      text_option("search", "SEARCH", "Words that must all appear in the description or a window title"),
  };
}

// Shared by add and edit, so nothing here is required or has a default; either would apply to edit
// as well, where naming a single field is enough. The values listed in the help of status,
// budget-kind and budget-period are not enforced by the tree, as these are Text options.
std::vector<ArgSpec> project_fields() {
  return {
      text_option("client", "CLIENT", "A client, or none"),
      text_option("color", "COLOR", "A hex color such as #75a4e5"),
      text_option("description", "DESCRIPTION"),
      option("rate", "RATE", ValueKind::Decimal, "Hourly rate"),
      bool_option("billable", "BILLABLE", "New entries default to billable"),
      text_option("hints", "HINTS", "Words that point activity at this project, one per line or comma"),
      text_option("status", "STATUS", "active or archived"),
      text_option("budget-kind", "BUDGET_KIND", "none, hours or amount"),
      option("budget", "BUDGET", ValueKind::Decimal),
      text_option("budget-period", "BUDGET_PERIOD", "total or monthly"),
      text_option("due", "DUE", "Due date"),
  };
}

// Joined into both add and edit, so a required field or a default added here would affect both
// commands.
std::vector<ArgSpec> client_fields() {
  return {
      text_option("email", "EMAIL"),
      text_option("address", "ADDRESS"),
      option("rate", "RATE", ValueKind::Decimal, "Default hourly rate"),
      text_option("currency", "CURRENCY", "Currency code, such as USD"),
      text_option("notes", "NOTES"),
  };
}

// Holds only what add and edit have in common; name and archived are declared by the commands
// themselves because they differ there.
std::vector<ArgSpec> category_fields() {
  return {
      text_option("color", "COLOR", "A hex color such as #75a4e5"),
      text_option("description", "DESCRIPTION"),
      bool_option("billable", "BILLABLE", "New entries in it default to billable"),
      bool_option("work", "WORK", "Counts toward work totals"),
  };
}

// with_short() returns a reference to the temporary, which is copied into the returned ArgSpec
// before the temporary dies. The return type must therefore stay a value.
ArgSpec description_option() { return text_option("description", "DESCRIPTION").with_short('d'); }

// The id is "entries", the name that --all-pending refuses in approve. Only approve passes false,
// because --all-pending can stand in for the list there; its conflicts forbid giving both, but
// nothing in the tree demands that one is given.
ArgSpec entry_list(bool required) {
  ArgSpec a = positional("ENTRIES").is_many();
  if (required) a.is_required();
  return a;
}

// ---- commands ----------------------------------------------------------------

CommandSpec app_group() {
  return group("app", "Start, show or quit the app",
               {
                   command("start", "Launch the app in the background (menu bar only), if it is not running",
                           {flag("track", "Also turn tracking on"), flag("show", "Open the window too")}),
                   command("status", "Whether the app is running, and its version"),
                   command("open", "Show the app's window", {flag("review", "Open on today's review queue")}),
                   command("quit", "Quit the app (ends the current activity, as the menu's Quit does)"),
               });
}

// MINUTES is U64, so a negative or fractional number is already invalid as grammar. Any upper
// limit has to be checked elsewhere.
CommandSpec track_group() {
  return group("track", "Turn automatic tracking on or off",
               {
                   command("start", "Turn tracking on, starting the app if needed"),
                   command("stop", "Turn tracking off"),
                   command("idle", "Minutes without input before time counts as idle",
                           {positional("MINUTES", ValueKind::U64).is_required()}),
               });
}

// LABEL is not marked required, so a focus session can be started without one.
CommandSpec focus_group() {
  return group("focus", "Manual focus sessions (needs the app running)",
               {
                   command("start", "Start a focus session", {positional("LABEL")}),
                   command("stop", "End the focus session"),
               });
}

CommandSpec timers_group() {
  // Lambdas give each command its own ArgSpec. In rename the order timer(), label() is part of the
  // grammar: the first positional value is the timer and the second its new name.
  auto timer = [] { return positional("TIMER").is_required(); };
  auto label = [] { return positional("LABEL").is_required(); };
  return group("timers", "Stopwatch timers",
               {
                   command("list", "Every timer with its elapsed time"),
                   command("new", "Create a timer", {label()}),
                   command("start", "Start or resume a timer", {timer()}),
                   command("pause", "Pause a running timer", {timer()}),
                   command("reset", "Set a timer back to zero (asks first)", {timer()}),
                   command("rename", "Rename a timer", {timer(), label()}),
                   command("rm", "Delete a timer (asks first)", {timer()}),
               });
}

CommandSpec entries_group() {
  auto entry = [] { return positional("ENTRY").is_required(); };
  // The bounds in --limit's help are not part of the tree: U32 alone admits 0 or 6000, so the
  // range must be enforced where the value is used. add gives description a default while edit
  // does not, so that an edit without --description is not handed a value by the tree.
  return group(
      "entries", "List, add, edit, approve and export time entries",
      {
          command("list", "Entries in a range (today by default), newest first",
                  join({range_args(),
                        filter_args(),
                        {option("limit", "LIMIT", ValueKind::U32, "1 to 5000").with_default("50")}})),
          command("show", "One entry with its apps, events and AI suggestions", {entry()}),
          command("add", "Add an entry by hand",
                  {
                      text_option("from", "FROM").is_required(),
                      text_option("to", "TO").is_required(),
                      description_option().with_default(""),
                      text_option("project", "PROJECT"),
                      text_option("category", "CATEGORY"),
                      bool_option("billable", "BILLABLE"),
                  }),
          command("edit", "Change one or more entries; `none` clears a project or category",
                  {
                      entry_list(true),
                      description_option(),
                      text_option("project", "PROJECT"),
                      text_option("category", "CATEGORY"),
                      bool_option("billable", "BILLABLE"),
                      text_option("from", "FROM", "New start time"),
                      text_option("to", "TO", "New end time"),
                  }),
          command(
              "approve", "Approve entries, or with --all-pending every pending entry in a range",
              join({{entry_list(false).refusing({"all_pending"}), flag("all-pending").refusing({"entries"})},
                    range_args()})),
          command("unapprove", "Send approved entries back to review", {entry_list(true)}),
          command("reject", "Reject an entry's AI suggestion", {entry()}),
          command("split", "Split an entry in two at a time",
                  {entry(), text_option("at", "AT").is_required()}),
          command("merge", "Merge two adjacent entries into one",
                  {entry(), positional("OTHER").is_required()}),
          command("rm", "Delete entries (asks first)", {entry_list(true)}),
          command("rebuild", "Rebuild entries from recorded activity (asks first)", range_args()),
          command("export", "Write entries as CSV or JSON to stdout or a file",
                  join({{word_option("format", "FORMAT", word_vector(kExportFormatWords)).with_default("csv"),
                         option("out", "OUT", ValueKind::Path, "File to write; stdout by default")},
                        range_args(),
                        filter_args()})),
      });
}

// The defaults are plain strings that nothing here compares with the word lists. If "project" or
// "total" is renamed in its list, it must be renamed here too.
CommandSpec report_command() {
  return command("report", "Totals grouped by project, client, category, app or status",
                 join({{word_option("by", "BY", word_vector(kReportGroupWords)).with_default("project"),
                        word_option("per", "PER", word_vector(kReportPeriodWords),
                                    "One column per day, week or month, or a single total")
                            .with_default("total")},
                       range_args(),
                       filter_args()}));
}

// In add the name is the positional NAME, in edit it is --name; both get the id "name", so the
// value is stored under the same key. In edit the positional PROJECT, with id "project", selects
// which project to change.
CommandSpec projects_group() {
  return group(
      "projects", "List, show, add, edit and delete projects",
      {
          command("list", "Every project with its client and rate"),
          command("show", "A project with this month's time, budget and matching rules",
                  {positional("PROJECT").is_required()}),
          command("add", "Create a project", join({{positional("NAME").is_required()}, project_fields()})),
          command(
              "edit", "Change a project; --client none removes its client",
              join({{positional("PROJECT").is_required(), text_option("name", "NAME")}, project_fields()})),
          command("rm", "Delete a project (asks first)", {positional("PROJECT").is_required()}),
      });
}

// The positional CLIENT takes the id "client", so client_fields() must not gain an option
// --client, or the two would collide in edit.
CommandSpec clients_group() {
  return group(
      "clients", "List, show, add, edit and delete clients",
      {
          command("list", "Every client"),
          command("show", "A client and its projects", {positional("CLIENT").is_required()}),
          command("add", "Create a client", join({{positional("NAME").is_required()}, client_fields()})),
          command("edit", "Change a client",
                  join({{positional("CLIENT").is_required(), text_option("name", "NAME"),
                         bool_option("archived", "ARCHIVED")},
                        client_fields()})),
          command("rm", "Delete a client (asks first)", {positional("CLIENT").is_required()}),
      });
}

// --archived is offered by edit alone, so a category cannot be created already archived.
CommandSpec categories_group() {
  return group(
      "categories", "List, add, edit and delete categories",
      {
          command("list", "Every category"),
          command("add", "Create a category", join({{positional("NAME").is_required()}, category_fields()})),
          command("edit", "Change a category",
                  join({{positional("CATEGORY").is_required(), text_option("name", "NAME"),
                         bool_option("archived", "ARCHIVED")},
                        category_fields()})),
          command("rm", "Delete a category (asks first)", {positional("CATEGORY").is_required()}),
      });
}

// KEY and VALUE are Text, so the grammar checks neither: an unknown key or malformed JSON passes
// parsing and is left to the command.
CommandSpec settings_group() {
  return group(
      "settings", "Read or change preferences by key, such as breaks.enabled",
      {
          command("list", "Every preference with its value"),
          command("get", "One preference, by dotted key", {positional("KEY").is_required()}),
          command("set", "Change one preference; the value is JSON (true, 40, \"dark\") or plain text",
                  {positional("KEY").is_required(), positional("VALUE").is_required()}),
      });
}

// Adjacent literals join into one string with no newline at its end. The text repeats facts held
// elsewhere, such as exit codes and accepted range words, so it must be changed along with them.
constexpr const char* kAfterHelp =
    "With no command, shows today's status.\n"
    "The app does the tracking; kelo reads and edits what it stored. With the app closed,\n"
    "everything but tracking still works and the app picks the changes up at its next launch.\n"
    "\n"
    "Times are local: a date (2026-09-01), a date-time (2026-09-01T09:00), today, yesterday,\n"
    "a weekday (monday), this-week, last-week, this-month or last-month.\n"
    "Projects, clients, categories and timers take an id, a name or the start of one name.\n"
    "\n"
    "Exit codes: 0 success, 1 failed, 2 invalid arguments, 3 the app must be running, 4 app and kelo "
    "versions "
    "differ.";

}  // namespace

ArgSpec flag(std::string long_name, std::string help) {
  ArgSpec a;
  a.kind = ArgKind::Flag;
  // The id has to be taken before long_name is moved from on the next line; in the other order it
  // would be derived from a moved-from string.
  a.id = id_of_long(long_name);
  a.long_name = std::move(long_name);
  a.help = std::move(help);
  return a;
}

// For ValueKind::Word this leaves words empty, so closed lists should go through word_option(). As
// in flag(), the id is derived before the name is moved.
ArgSpec option(std::string long_name, std::string value_name, ValueKind kind, std::string help) {
  ArgSpec a;
  a.kind = ArgKind::Option;
  a.id = id_of_long(long_name);
  a.long_name = std::move(long_name);
  a.value_name = std::move(value_name);
  a.value_kind = kind;
  // Gives a Bool its two words, so code that reads words, such as help or completion, can treat it
  // like a closed list.
  if (kind == ValueKind::Bool) a.words = kTrueFalse;
  a.help = std::move(help);
  return a;
}

ArgSpec word_option(std::string long_name, std::string value_name, std::vector<std::string> words,
                    std::string help) {
  ArgSpec a = option(std::move(long_name), std::move(value_name), ValueKind::Word, std::move(help));
  a.words = std::move(words);
  return a;
}

// long_name and short_name keep their empty defaults. Unlike option(), a Bool passed here gets no
// words.
ArgSpec positional(std::string value_name, ValueKind kind) {
  ArgSpec a;
  a.kind = ArgKind::Positional;
  // Only the case changes: MINUTES becomes minutes, but a hyphen would survive, unlike in an
  // option's id. Must run before value_name is moved.
  a.id = util::ascii_lower(value_name);
  a.value_name = std::move(value_name);
  a.value_kind = kind;
  return a;
}

ArgSpec word_positional(std::string value_name, std::vector<std::string> words) {
  ArgSpec a = positional(std::move(value_name), ValueKind::Word);
  a.words = std::move(words);
  return a;
}

// The match is exact and case-sensitive. "entries" yields a root with that one branch, while
// "entr", "--json" or an empty view match nothing and yield all sixteen commands. A caller that
// needs the complete tree, for example to list every command, must therefore pass a word that
// names none of them. The view is read only during the call.
CommandSpec command_tree(std::string_view first_word) {
  CommandSpec root = command(
      "kelo", "Hourlark from the terminal: see and edit your tracked time, with the app open or closed");
  root.version = kVersion;
  root.after_help = kAfterHelp;
  // These live only on the root, not on each subcommand, so whoever walks down the tree must carry
  // the global ones along. Subcommands should not reuse their ids or the short name y.
  root.args = {
      flag("json", "Print one JSON envelope: schemaVersion, ok, data, error").is_global(),
      flag("full", "Include window titles and URLs").is_global(),
      flag("yes", "Confirm deletions and resets without asking").with_short('y').is_global(),
      option("data-dir", "DIR", ValueKind::Path, "Another app data directory, such as a dev build's")
          .is_global(),
  };
  // Pairs a name with a plain function pointer, so names can be compared without building any
  // branch. Lambdas in the table must capture nothing, or they would not convert to the pointer.
  struct TopCommand {
    std::string_view name;
    CommandSpec (*build)();
  };
  // Table order becomes the order of root.subcommands. Each name is written twice, here and in its
  // builder, and the two must agree: selection uses this one, while find_subcommand() looks at the
  // built one.
  static constexpr TopCommand kCommands[] = {
      {"status",
       [] {
         return command("status", "Whether the app is running and tracking, today's totals, and timers");
       }},
      {"app", app_group},
      {"track", track_group},
      {"focus", focus_group},
      {"timers", timers_group},
      {"entries", entries_group},
      {"review",
       [] {
         return command("review", "Entries waiting for review (today unless a range is given)", range_args());
       }},
      {"report", report_command},
      {"projects", projects_group},
      {"clients", clients_group},
      {"categories", categories_group},
      {"settings", settings_group},
      {"paths", [] { return command("paths", "Where the settings file and database live"); }},
      {"install-path",
       [] {
         return command("install-path", "Put kelo on PATH: a symlink in ~/.local/bin",
                        {option("dir", "DIR", ValueKind::Path, "Folder for the symlink")});
       }},
      {"uninstall-path",
       [] { return command("uninstall-path", "Remove the installed kelo command from ~/.local/bin"); }},
      {"completions",
       [] {
         return command("completions", "Print a shell completion script",
                        {word_positional("SHELL", word_vector(kCompletionShellWords)).is_required()});
       }},
  };
  // Settled before the loop because an unmatched word must add every command, which cannot be
  // known until the whole table has been checked.
  const bool named =
      std::ranges::any_of(kCommands, [&](const TopCommand& c) { return c.name == first_word; });
  // With "timers" only timers_group() is called; with an unknown word the first condition holds
  // for each entry and all builders run.
  for (const auto& c : kCommands)
    if (!named || c.name == first_word) root.subcommands.push_back(c.build());
  return root;
}

}  // namespace kelo
