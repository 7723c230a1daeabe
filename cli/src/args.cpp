/*
 * Turns the parser's matches into the typed records of Args. args_from_matches reads the global
 * options at the root level, then read_command finds the command by its place in a name table and
 * hands the level below to that command's reader, which may do the same one level deeper. TRY
 * passes an error straight up, so the first value that cannot be filled ends the reading. A
 * missing value or unknown subcommand comes back as a UsageError, while a value of the wrong type
 * or an unlisted word throws std::logic_error.
 */
#include "args.h"

#include <array>
#include <stdexcept>
#include <type_traits>

#include <fmt/format.h>

#include "util/try.h"

namespace kelo {

namespace {

template <class T>
using Read = util::Result<T, UsageError>;

// The message names the id the reader asked for, such as all_pending, not the spelling
// --all-pending of the command line.
UsageError missing(std::string_view id) {
  return {UsageError::Kind::MissingRequiredArgument,
          fmt::format("the following required argument was not provided: {}", id)};
}

// Hands out the value if its stored kind is exactly that of T. Nothing is converted, so a count
// stored as Unsigned is refused for a double field.
template <class T>
T take_as(ArgValue& v, std::string_view id) {
  auto wrong = [&] {
    return std::logic_error(fmt::format("the value of '{}' has another type than its field", id));
  };
  if constexpr (std::is_same_v<T, bool>) {
    if (v.type == ArgValue::Type::Bool) return v.flag;
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The text is moved out of the matches, so read each text id once per level: a second read
    // would still find the entry, but could not rely on its text.
    if (v.type == ArgValue::Type::Text) return std::move(v.text);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (v.type == ArgValue::Type::Unsigned) return v.number;
  } else {
    // Stops the build for a field type that no stored kind serves, for example a reader that asks
    // for std::uint32_t.
    static_assert(std::is_same_v<T, double>);
    if (v.type == ArgValue::Type::Decimal) return v.decimal;
  }
  throw wrong();
}

// One level of matches and the readers of its fields.
class Level {
 public:
  // Keeps a reference, so the Matches must outlive the Level and its copies.
  explicit Level(Matches& m) : m_(m) {}

  // An id that is not stored and one with an empty list both give an empty optional. If several
  // values are stored, the first is used and the rest are ignored.
  template <class T>
  Read<std::optional<T>> optional(std::string_view id) {
    auto it = m_.values.find(id);
    if (it == m_.values.end() || it->second.empty()) return std::optional<T>{};
    return std::optional<T>(take_as<T>(it->second.front(), id));
  }

  // Turns an absent value into a MissingRequiredArgument error. For an option the user may leave
  // out, the tree must therefore store a default.
  template <class T>
  Read<T> required(std::string_view id) {
    auto v = TRY(optional<T>(id));
    if (!v) return std::unexpected(missing(id));
    return std::move(*v);
  }

  // A flag that was not typed must still be stored, as false; an absent entry is an error.
  Read<bool> flag(std::string_view id) { return required<bool>(id); }

  // An absent id gives an empty list and no error, so a rule that at least one value is needed has
  // to be kept by the parser.
  Read<std::vector<std::string>> list(std::string_view id) {
    std::vector<std::string> out;
    auto it = m_.values.find(id);
    if (it == m_.values.end()) return out;
    for (auto& v : it->second) out.push_back(take_as<std::string>(v, id));
    return out;
  }

  // Maps a stored word to its enum value through the given list. Absent stays empty, but a word
  // that value_of does not find throws, so the tree must not accept a word that the list lacks.
  template <class E, std::size_t N>
  Read<std::optional<E>> optional_word(std::string_view id, const std::array<std::string_view, N>& words) {
    auto w = TRY(optional<std::string>(id));
    if (!w) return std::optional<E>{};
    auto v = value_of<E>(*w, words);
    if (!v) throw std::logic_error(fmt::format("'{}' holds a word outside its list", id));
    return v;
  }

  template <class E, std::size_t N>
  Read<E> required_word(std::string_view id, const std::array<std::string_view, N>& words) {
    auto v = TRY(optional_word<E>(id, words));
    if (!v) return std::unexpected(missing(id));
    return *v;
  }

  // The chosen subcommand, checked against the names of this level.
  template <std::size_t N>
  Read<std::pair<std::size_t, Level>> subcommand(const std::array<std::string_view, N>& names) {
    // This test comes before the name check, so an unknown name without a level below it is
    // reported as missing, not as unrecognized.
    if (!m_.sub || m_.subcommand.empty())
      return std::unexpected(UsageError{UsageError::Kind::MissingSubcommand,
                                        "a subcommand is required but one was not provided"});
    // The index is the place in names, and callers switch on it. In the timers list 'pause' gives
    // 3 and so case 3; moving a name without its case would pick the wrong branch.
    for (std::size_t i = 0; i < N; ++i)
      if (names[i] == m_.subcommand) return std::pair<std::size_t, Level>{i, Level(*m_.sub)};
    return std::unexpected(UsageError{UsageError::Kind::InvalidSubcommand,
                                      fmt::format("the subcommand '{}' wasn't recognized", m_.subcommand)});
  }

 private:
  Matches& m_;
};

// Takes the four texts as typed. Which of them may be combined is not checked here; the parser
// refuses pairs such as --period with --from.
Read<RangeArgs> read_range(Level& l) {
  RangeArgs r;
  r.period = TRY(l.optional<std::string>("period"));
  r.from = TRY(l.optional<std::string>("from"));
  r.to = TRY(l.optional<std::string>("to"));
  r.last = TRY(l.optional<std::string>("last"));
  return r;
}

Read<FilterArgs> read_filter(Level& l) {
  FilterArgs f;
  f.project = TRY(l.optional<std::string>("project"));
  f.client = TRY(l.optional<std::string>("client"));
  f.category = TRY(l.optional<std::string>("category"));
  f.app = TRY(l.optional<std::string>("app"));
  f.status = TRY(l.optional_word<StatusFilter>("status", kStatusFilterWords));
  f.billable = TRY(l.optional<bool>("billable"));
  f.search = TRY(l.optional<std::string>("search"));
  return f;
}

// A bare 'report' parses, yet by and per are required here, so the tree has to supply their
// defaults.
Read<ReportArgs> read_report(Level& l) {
  ReportArgs r;
  r.by = TRY(l.required_word<ReportGroup>("by", kReportGroupWords));
  r.per = TRY(l.required_word<ReportPeriod>("per", kReportPeriodWords));
  r.range = TRY(read_range(l));
  r.filter = TRY(read_filter(l));
  return r;
}

// Used by both add and edit. The name is left to them because add requires it and edit does not.
// status, budget_kind and budget_period stay plain text, with no word list applied.
Read<ProjectFields> read_project_fields(Level& l) {
  ProjectFields f;
  f.client = TRY(l.optional<std::string>("client"));
  f.color = TRY(l.optional<std::string>("color"));
  f.description = TRY(l.optional<std::string>("description"));
  f.rate = TRY(l.optional<double>("rate"));
  f.billable = TRY(l.optional<bool>("billable"));
  f.hints = TRY(l.optional<std::string>("hints"));
  f.status = TRY(l.optional<std::string>("status"));
  f.budget_kind = TRY(l.optional<std::string>("budget_kind"));
  f.budget = TRY(l.optional<double>("budget"));
  f.budget_period = TRY(l.optional<std::string>("budget_period"));
  f.due = TRY(l.optional<std::string>("due"));
  return f;
}

Read<ClientFields> read_client_fields(Level& l) {
  ClientFields f;
  f.email = TRY(l.optional<std::string>("email"));
  f.address = TRY(l.optional<std::string>("address"));
  f.rate = TRY(l.optional<double>("rate"));
  f.currency = TRY(l.optional<std::string>("currency"));
  f.notes = TRY(l.optional<std::string>("notes"));
  return f;
}

Read<CategoryFields> read_category_fields(Level& l) {
  CategoryFields f;
  f.color = TRY(l.optional<std::string>("color"));
  f.description = TRY(l.optional<std::string>("description"));
  f.billable = TRY(l.optional<bool>("billable"));
  f.work = TRY(l.optional<bool>("work"));
  return f;
}

// The other group readers follow this pattern: look up the subcommand, then branch on its index,
// with the last name handled by the final branch. A name added to kNames without its own case
// would land there too.
Read<AppCommand> read_app(Level& parent) {
  static constexpr std::array<std::string_view, 4> kNames{"start", "status", "open", "quit"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0: {
      AppCommand::Start s;
      s.track = TRY(l.flag("track"));
      s.show = TRY(l.flag("show"));
      return AppCommand{s};
    }
    case 1:
      return AppCommand{AppCommand::Status{}};
    case 2:
      return AppCommand{AppCommand::Open{TRY(l.flag("review"))}};
    default:
      return AppCommand{AppCommand::Quit{}};
  }
}

Read<TrackCommand> read_track(Level& parent) {
  static constexpr std::array<std::string_view, 3> kNames{"start", "stop", "idle"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return TrackCommand{TrackCommand::Start{}};
    case 1:
      return TrackCommand{TrackCommand::Stop{}};
    default:
      return TrackCommand{TrackCommand::Idle{TRY(l.required<std::uint64_t>("minutes"))}};
  }
}

Read<FocusCommand> read_focus(Level& parent) {
  static constexpr std::array<std::string_view, 2> kNames{"start", "stop"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  if (i == 0) return FocusCommand{FocusCommand::Start{TRY(l.optional<std::string>("label"))}};
  return FocusCommand{FocusCommand::Stop{}};
}

// For 'timers rm t3' the parent is the level of timers. The lookup gives index 6, which falls to
// default, and the level of rm, where the id 'timer' holds 't3'.
Read<TimerCommand> read_timers(Level& parent) {
  static constexpr std::array<std::string_view, 7> kNames{"list",  "new",    "start", "pause",
                                                          "reset", "rename", "rm"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return TimerCommand{TimerCommand::List{}};
    case 1:
      return TimerCommand{TimerCommand::New{TRY(l.required<std::string>("label"))}};
    case 2:
      return TimerCommand{TimerCommand::Start{TRY(l.required<std::string>("timer"))}};
    case 3:
      return TimerCommand{TimerCommand::Pause{TRY(l.required<std::string>("timer"))}};
    case 4:
      return TimerCommand{TimerCommand::Reset{TRY(l.required<std::string>("timer"))}};
    case 5: {
      TimerCommand::Rename r;
      r.timer = TRY(l.required<std::string>("timer"));
      r.label = TRY(l.required<std::string>("label"));
      return TimerCommand{r};
    }
    default:
      return TimerCommand{TimerCommand::Rm{TRY(l.required<std::string>("timer"))}};
  }
}

// Ids belong to the level of the chosen subcommand, so 'from' and 'to' are a required pair in add,
// optional changes in edit and part of the range in list.
Read<EntryCommand> read_entries(Level& parent) {
  static constexpr std::array<std::string_view, 12> kNames{"list",    "show",      "add",     "edit",
                                                           "approve", "unapprove", "reject",  "split",
                                                           "merge",   "rm",        "rebuild", "export"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0: {
      EntryCommand::List c;
      c.range = TRY(read_range(l));
      c.filter = TRY(read_filter(l));
      // The parser refuses 4294967296, one more than 32 bits can hold, so the cast does not change
      // a limit that was parsed.
      c.limit = static_cast<std::uint32_t>(TRY(l.required<std::uint64_t>("limit")));
      return EntryCommand{c};
    }
    case 1:
      return EntryCommand{EntryCommand::Show{TRY(l.required<std::string>("entry"))}};
    case 2: {
      EntryCommand::Add c;
      c.from = TRY(l.required<std::string>("from"));
      c.to = TRY(l.required<std::string>("to"));
      // Required, although a line without -d parses: the tree's default fills it.
      c.description = TRY(l.required<std::string>("description"));
      c.project = TRY(l.optional<std::string>("project"));
      c.category = TRY(l.optional<std::string>("category"));
      c.billable = TRY(l.optional<bool>("billable"));
      return EntryCommand{c};
    }
    case 3: {
      EntryCommand::Edit c;
      c.entries = TRY(l.list("entries"));
      c.description = TRY(l.optional<std::string>("description"));
      c.project = TRY(l.optional<std::string>("project"));
      c.category = TRY(l.optional<std::string>("category"));
      c.billable = TRY(l.optional<bool>("billable"));
      c.from = TRY(l.optional<std::string>("from"));
      c.to = TRY(l.optional<std::string>("to"));
      return EntryCommand{c};
    }
    case 4: {
      EntryCommand::Approve c;
      // A bare 'entries approve' parses, so the list can be empty while all_pending is false.
      // Names together with --all-pending are refused earlier, by the parser.
      c.entries = TRY(l.list("entries"));
      c.all_pending = TRY(l.flag("all_pending"));
      c.range = TRY(read_range(l));
      return EntryCommand{c};
    }
    case 5:
      return EntryCommand{EntryCommand::Unapprove{TRY(l.list("entries"))}};
    case 6:
      return EntryCommand{EntryCommand::Reject{TRY(l.required<std::string>("entry"))}};
    case 7: {
      EntryCommand::Split c;
      c.entry = TRY(l.required<std::string>("entry"));
      c.at = TRY(l.required<std::string>("at"));
      return EntryCommand{c};
    }
    case 8: {
      EntryCommand::Merge c;
      c.entry = TRY(l.required<std::string>("entry"));
      c.other = TRY(l.required<std::string>("other"));
      return EntryCommand{c};
    }
    case 9:
      // The reader would take an empty list; it is the parser that refuses 'entries rm' without a
      // name.
      return EntryCommand{EntryCommand::Rm{TRY(l.list("entries"))}};
    case 10:
      return EntryCommand{EntryCommand::Rebuild{TRY(read_range(l))}};
    default: {
      EntryCommand::Export c;
      c.format = TRY(l.required_word<ExportFormat>("format", kExportFormatWords));
      c.out = TRY(l.optional<std::string>("out"));
      c.range = TRY(read_range(l));
      c.filter = TRY(read_filter(l));
      return EntryCommand{c};
    }
  }
}

Read<ProjectCommand> read_projects(Level& parent) {
  static constexpr std::array<std::string_view, 5> kNames{"list", "show", "add", "edit", "rm"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return ProjectCommand{ProjectCommand::List{}};
    case 1:
      return ProjectCommand{ProjectCommand::Show{TRY(l.required<std::string>("project"))}};
    case 2: {
      ProjectCommand::Add c;
      c.name = TRY(l.required<std::string>("name"));
      c.fields = TRY(read_project_fields(l));
      return ProjectCommand{c};
    }
    case 3: {
      ProjectCommand::Edit c;
      c.project = TRY(l.required<std::string>("project"));
      c.name = TRY(l.optional<std::string>("name"));
      c.fields = TRY(read_project_fields(l));
      return ProjectCommand{c};
    }
    default:
      return ProjectCommand{ProjectCommand::Rm{TRY(l.required<std::string>("project"))}};
  }
}

Read<ClientCommand> read_clients(Level& parent) {
  static constexpr std::array<std::string_view, 5> kNames{"list", "show", "add", "edit", "rm"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return ClientCommand{ClientCommand::List{}};
    case 1:
      return ClientCommand{ClientCommand::Show{TRY(l.required<std::string>("client"))}};
    case 2: {
      ClientCommand::Add c;
      c.name = TRY(l.required<std::string>("name"));
      c.fields = TRY(read_client_fields(l));
      return ClientCommand{c};
    }
    case 3: {
      ClientCommand::Edit c;
      c.client = TRY(l.required<std::string>("client"));
      c.name = TRY(l.optional<std::string>("name"));
      // Read for edit alone: the parser refuses --archived on add, and the Add record has no field
      // for it.
      c.archived = TRY(l.optional<bool>("archived"));
      c.fields = TRY(read_client_fields(l));
      return ClientCommand{c};
    }
    default:
      return ClientCommand{ClientCommand::Rm{TRY(l.required<std::string>("client"))}};
  }
}

// This group has no show, so its indices differ from those of projects and clients: edit is 2 here
// and 3 there.
Read<CategoryCommand> read_categories(Level& parent) {
  static constexpr std::array<std::string_view, 4> kNames{"list", "add", "edit", "rm"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return CategoryCommand{CategoryCommand::List{}};
    case 1: {
      CategoryCommand::Add c;
      c.name = TRY(l.required<std::string>("name"));
      c.fields = TRY(read_category_fields(l));
      return CategoryCommand{c};
    }
    case 2: {
      CategoryCommand::Edit c;
      c.category = TRY(l.required<std::string>("category"));
      c.name = TRY(l.optional<std::string>("name"));
      c.archived = TRY(l.optional<bool>("archived"));
      c.fields = TRY(read_category_fields(l));
      return CategoryCommand{c};
    }
    default:
      return CategoryCommand{CategoryCommand::Rm{TRY(l.required<std::string>("category"))}};
  }
}

Read<SettingsCommand> read_settings(Level& parent) {
  static constexpr std::array<std::string_view, 3> kNames{"list", "get", "set"};
  auto [i, l] = TRY(parent.subcommand(kNames));
  switch (i) {
    case 0:
      return SettingsCommand{SettingsCommand::List{}};
    case 1:
      return SettingsCommand{SettingsCommand::Get{TRY(l.required<std::string>("key"))}};
    // Key and value stay text; whether the key exists or the value fits it is not checked here.
    default: {
      SettingsCommand::Set c;
      c.key = TRY(l.required<std::string>("key"));
      c.value = TRY(l.required<std::string>("value"));
      return SettingsCommand{c};
    }
  }
}

// The order is tied to the case numbers in read_command. A new command needs a name here and a
// case there; appended at the end without a case, it would be read as completions.
constexpr std::array<std::string_view, 16> kCommandNames{
    "status", "app",          "track",          "focus",      "timers",     "entries",
    "review", "report",       "projects",       "clients",    "categories", "settings",
    "paths",  "install-path", "uninstall-path", "completions"};

// Commands with subcommands pass their level on, and the group's reader looks up the next word in
// it. The others, such as review and install-path, have their values read from that level
// directly.
Read<Command> read_command(Level& root) {
  auto [i, l] = TRY(root.subcommand(kCommandNames));
  switch (i) {
    case 0:
      return Command{Command::Status{}};
    case 1:
      return Command{TRY(read_app(l))};
    case 2:
      return Command{TRY(read_track(l))};
    case 3:
      return Command{TRY(read_focus(l))};
    case 4:
      return Command{TRY(read_timers(l))};
    case 5:
      return Command{TRY(read_entries(l))};
    case 6:
      return Command{Command::Review{TRY(read_range(l))}};
    case 7:
      return Command{TRY(read_report(l))};
    case 8:
      return Command{TRY(read_projects(l))};
    case 9:
      return Command{TRY(read_clients(l))};
    case 10:
      return Command{TRY(read_categories(l))};
    case 11:
      return Command{TRY(read_settings(l))};
    case 12:
      return Command{Command::Paths{}};
    case 13:
      return Command{Command::InstallPath{TRY(l.optional<std::string>("dir"))}};
    case 14:
      return Command{Command::UninstallPath{}};
    default:
      return Command{
          Command::Completions{TRY(l.required_word<CompletionShell>("shell", kCompletionShellWords))}};
  }
}

}  // namespace

bool Command::is_command_name(std::string_view name) {
  for (auto n : kCommandNames)
    if (n == name) return true;
  return false;
}

// json, full and yes must each be stored. They are read in this order, so the first one missing is
// the one reported. The matches are changed by the call, as texts are moved out of them.
util::Result<Args, UsageError> args_from_matches(Matches& matches) {
  Level root(matches);
  Args a;
  a.json = TRY(root.flag("json"));
  a.full = TRY(root.flag("full"));
  a.yes = TRY(root.flag("yes"));
  a.data_dir = TRY(root.optional<std::string>("data_dir"));
  // Without a subcommand, or with a name that is not in the table, the command stays empty and the
  // call succeeds. The subcommand errors can therefore come only from the level below, as for
  // 'timers' without a second word.
  if (matches.sub && Command::is_command_name(matches.subcommand)) a.command = TRY(read_command(root));
  return a;
}

}  // namespace kelo
