// Args: the parsed command line of kelo as plain typed records, read once from
// the parser's matches right after a successful parse. Command execution and
// the text output work on these records alone. Pure; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "arg_parser.h"
#include "util/result.h"
#include "word_lists.h"

namespace kelo {

// Raw text as typed; an empty optional means that the option was not given. No date is worked out
// or checked here.
struct RangeArgs {
  std::optional<std::string> period, from, to, last;
  bool operator==(const RangeArgs&) const = default;
};

struct FilterArgs {
  std::optional<std::string> project, client, category, app;
  std::optional<StatusFilter> status;
  std::optional<bool> billable;
  std::optional<std::string> search;
  bool operator==(const FilterArgs&) const = default;
};

// Held directly in Command, as report has no subcommands. The reader sets by and per from the
// matches, so the defaults here do not decide what a bare 'report' groups by.
struct ReportArgs {
  ReportGroup by = ReportGroup::Project;
  ReportPeriod per = ReportPeriod::Total;
  RangeArgs range;
  FilterArgs filter;
};

// Serves add and edit alike. An empty field was not given on the command line, so 'projects edit
// Acme --rate 85.5' carries a rate and no other field.
struct ProjectFields {
  std::optional<std::string> client, color, description;
  std::optional<double> rate;
  std::optional<bool> billable;
  std::optional<std::string> hints, status, budget_kind;
  std::optional<double> budget;
  std::optional<std::string> budget_period, due;
};

// Holds what add and edit have in common; archived is accepted by edit alone and sits in
// ClientCommand::Edit.
struct ClientFields {
  std::optional<std::string> email, address;
  std::optional<double> rate;
  std::optional<std::string> currency, notes;
};

struct CategoryFields {
  std::optional<std::string> color, description;
  std::optional<bool> billable, work;
};

// The other group records share this shape: one struct per subcommand and a variant v that holds
// the chosen one. A default-built record holds the first alternative, here Start, so it does not
// mean that nothing was chosen.
struct AppCommand {
  struct Start {
    bool track = false, show = false;
  };
  struct Status {};
  struct Open {
    bool review = false;
  };
  struct Quit {};
  std::variant<Start, Status, Open, Quit> v;
};

struct TrackCommand {
  struct Start {};
  struct Stop {};
  struct Idle {
    // The user can type 0 as well, so it does not mark a missing count.
    std::uint64_t minutes = 0;
  };
  std::variant<Start, Stop, Idle> v;
};

struct FocusCommand {
  struct Start {
    std::optional<std::string> label;
  };
  struct Stop {};
  std::variant<Start, Stop> v;
};

// Start, Pause, Reset and Rm have the same field but are separate types, as the type held in v is
// what tells them apart.
struct TimerCommand {
  struct List {};
  struct New {
    std::string label;
  };
  struct Start {
    std::string timer;
  };
  struct Pause {
    std::string timer;
  };
  struct Reset {
    std::string timer;
  };
  struct Rename {
    std::string timer, label;
  };
  struct Rm {
    std::string timer;
  };
  std::variant<List, New, Start, Pause, Reset, Rename, Rm> v;
};

struct EntryCommand {
  struct List {
    RangeArgs range;
    FilterArgs filter;
    // The reader overwrites this with the matched or defaulted value, so changing 50 here alone
    // does not change a bare 'entries list'.
    std::uint32_t limit = 50;
  };
  struct Show {
    std::string entry;
  };
  struct Add {
    std::string from, to, description;
    std::optional<std::string> project, category;
    std::optional<bool> billable;
  };
  struct Edit {
    std::vector<std::string> entries;
    std::optional<std::string> description, project, category;
    std::optional<bool> billable;
    std::optional<std::string> from, to;
  };
  // Can hold no entries with all_pending false and an empty range, since a bare 'entries approve'
  // parses.
  struct Approve {
    std::vector<std::string> entries;
    bool all_pending = false;
    RangeArgs range;
  };
  struct Unapprove {
    std::vector<std::string> entries;
  };
  struct Reject {
    std::string entry;
  };
  struct Split {
    std::string entry, at;
  };
  struct Merge {
    std::string entry, other;
  };
  struct Rm {
    std::vector<std::string> entries;
  };
  struct Rebuild {
    RangeArgs range;
  };
  struct Export {
    ExportFormat format = ExportFormat::Csv;
    std::optional<std::string> out;
    RangeArgs range;
    FilterArgs filter;
  };
  std::variant<List, Show, Add, Edit, Approve, Unapprove, Reject, Split, Merge, Rm, Rebuild, Export> v;
};

struct ProjectCommand {
  struct List {};
  struct Show {
    std::string project;
  };
  struct Add {
    std::string name;
    ProjectFields fields;
  };
  // project says which one is meant, and name, if given, is a separate new value.
  struct Edit {
    std::string project;
    std::optional<std::string> name;
    ProjectFields fields;
  };
  struct Rm {
    std::string project;
  };
  std::variant<List, Show, Add, Edit, Rm> v;
};

struct ClientCommand {
  struct List {};
  struct Show {
    std::string client;
  };
  struct Add {
    std::string name;
    ClientFields fields;
  };
  struct Edit {
    std::string client;
    std::optional<std::string> name;
    std::optional<bool> archived;
    ClientFields fields;
  };
  struct Rm {
    std::string client;
  };
  std::variant<List, Show, Add, Edit, Rm> v;
};

struct CategoryCommand {
  struct List {};
  struct Add {
    std::string name;
    CategoryFields fields;
  };
  struct Edit {
    std::string category;
    std::optional<std::string> name;
    std::optional<bool> archived;
    CategoryFields fields;
  };
  struct Rm {
    std::string category;
  };
  std::variant<List, Add, Edit, Rm> v;
};

struct SettingsCommand {
  struct List {};
  struct Get {
    std::string key;
  };
  struct Set {
    std::string key, value;
  };
  std::variant<List, Get, Set> v;
};

struct Command {
  struct Status {};
  struct Review {
    RangeArgs range;
  };
  struct Paths {};
  struct InstallPath {
    std::optional<std::string> dir;
  };
  struct UninstallPath {};
  struct Completions {
    CompletionShell shell = CompletionShell::Bash;
  };
  // Each type appears once, so a record converts to its alternative without naming it. Groups nest
  // a second variant: a timer command is reached through TimerCommand and then its own v.
  std::variant<Status, AppCommand, TrackCommand, FocusCommand, TimerCommand, EntryCommand, Review, ReportArgs,
               ProjectCommand, ClientCommand, CategoryCommand, SettingsCommand, Paths, InstallPath,
               UninstallPath, Completions>
      v;

  // True for exactly the sixteen command names, byte for byte.
  static bool is_command_name(std::string_view name);
};

struct Args {
  bool json = false;
  bool full = false;
  bool yes = false;
  std::optional<std::string> data_dir;
  // Empty when no subcommand was given or its name is not a command; the other fields are filled
  // all the same.
  std::optional<Command> command;
};

// A record that the matches cannot fill: the parser's error kind and message.
struct UsageError {
  // The two subcommand kinds come from looking up a word among a level's names,
  // MissingRequiredArgument from a value that is not stored.
  enum class Kind { MissingSubcommand, InvalidSubcommand, MissingRequiredArgument };
  Kind kind;
  std::string message;
};

// Reads Args from the matches. A stored value of another type than its field
// means the tree and the records disagree: that throws std::logic_error.
util::Result<Args, UsageError> args_from_matches(Matches& matches);

}  // namespace kelo
