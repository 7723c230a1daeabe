/*
 * Tests the path from typed words to records: parse_args with the real command tree, then
 * args_from_matches. The first tests check which lines are accepted and what the help and error
 * texts contain. A further one compares the tree narrowed to the first word with the whole tree,
 * and the last two check the records, first from parsed lines and then from matches built by hand,
 * which reach errors that the parser would stop earlier. The helpers split a line, parse it and
 * pick one alternative out of the nested variants.
 */
#include "args.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_tree.h"

namespace {

using kelo::Args;
using Kind = kelo::ParseOutcome::Kind;

// Splits on whitespace and knows no quotes, so a value with a space in it, such as Acme Ltd, has
// to be passed as a list of words.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

kelo::ParseOutcome parse(const std::vector<std::string>& words) {
  return kelo::parse_args(kelo::command_tree(), words);
}

// Parses and then reads the record. The EXPECT checks let the test go on after a failure, and an
// empty Args then stands in for a record that could not be read.
Args args_of(const std::vector<std::string>& words) {
  auto outcome = parse(words);
  EXPECT_EQ(outcome.kind, Kind::Parsed) << outcome.text;
  auto a = kelo::args_from_matches(outcome.matches);
  EXPECT_TRUE(a.has_value()) << a.error().message;
  return a.value_or(Args{});
}

Args args_of(const std::string& line) { return args_of(split(line)); }

// The alternative, copied out of a record that may be a temporary.
template <class Group, class Alt>
Alt get(const Args& a) {
  EXPECT_TRUE(a.command.has_value());
  // std::get throws std::bad_variant_access if another group or alternative is held, so a wrong
  // type fails the test.
  return std::get<Alt>(std::get<Group>(a.command->v).v);
}

TEST(CommandLine, AcceptsAndRefusesAsTheGrammarSays) {
  struct Case {
    const char* line;
    Kind kind;
  };
  // Many rows sit on both sides of a rule. A global option may come before or after the
  // subcommand, but not twice, even when split over two levels. For --limit, 4294967295 is the
  // largest 32-bit value and parses, while 4294967296 does not; the record keeps the limit in 32
  // bits. Entry names exclude --all-pending in both orders, yet neither is needed.
  const Case cases[] = {
      {"", Kind::Parsed},
      {"--json", Kind::Parsed},
      {"status", Kind::Parsed},
      {"review", Kind::Parsed},
      {"report", Kind::Parsed},
      {"app", Kind::UsageError},
      {"timers", Kind::UsageError},
      {"settings", Kind::UsageError},
      {"entries", Kind::UsageError},
      {"projects", Kind::UsageError},
      {"--bogus", Kind::UsageError},
      {"--json --json status", Kind::UsageError},
      {"--json timers --json list", Kind::UsageError},
      {"timers list --json", Kind::Parsed},
      {"timers --json list", Kind::Parsed},
      {"-y timers rm t3", Kind::Parsed},
      {"timers rm t3 -y", Kind::Parsed},
      {"track idle", Kind::UsageError},
      {"track idle 0", Kind::Parsed},
      {"track idle 100000", Kind::Parsed},
      {"track idle -5", Kind::UsageError},
      {"track idle 1.5", Kind::UsageError},
      {"timers rename t2", Kind::UsageError},
      {"timers rename t2 Lunch", Kind::Parsed},
      {"report --per quarter", Kind::UsageError},
      {"completions", Kind::UsageError},
      {"completions tcsh", Kind::UsageError},
      {"completions fish", Kind::Parsed},
      {"--version", Kind::Version},
      {"-V", Kind::Version},
      {"app --version", Kind::UsageError},
      {"--json --help", Kind::Help},
      {"help timers", Kind::Help},
      {"timers help rename", Kind::Help},
      {"help nothing", Kind::UsageError},
      {"timers rm -h", Kind::Help},
      {"entries list --limit 0", Kind::Parsed},
      {"entries list --limit 4294967295", Kind::Parsed},
      {"entries list --limit 4294967296", Kind::UsageError},
      {"entries list --limit -1", Kind::UsageError},
      {"entries list --period today --from monday", Kind::UsageError},
      {"entries list --last 7d --to today", Kind::UsageError},
      {"entries list --from monday --to today", Kind::Parsed},
      {"entries list --status Pending", Kind::UsageError},
      {"entries list --billable no", Kind::UsageError},
      {"entries add -d Standup --from 2026-09-01T09:00", Kind::UsageError},
      {"entries approve --all-pending a", Kind::UsageError},
      {"entries approve a --all-pending", Kind::UsageError},
      {"entries approve", Kind::Parsed},
      {"entries approve --all-pending --period yesterday", Kind::Parsed},
      {"entries merge e1", Kind::UsageError},
      {"entries show a b", Kind::UsageError},
      {"entries export --format xml", Kind::UsageError},
      {"entries rebuild e1", Kind::UsageError},
      {"entries rebuild --last 2w", Kind::Parsed},
      {"entries rm", Kind::UsageError},
      {"entries list -d x", Kind::UsageError},
      {"projects edit Acme --rate abc", Kind::UsageError},
      {"projects edit Acme --archived true", Kind::UsageError},
      {"projects add Acme --work true", Kind::UsageError},
      {"projects add Acme --name B", Kind::UsageError},
      {"clients edit Acme --archived true", Kind::Parsed},
      {"clients add Acme --archived true", Kind::UsageError},
      {"categories edit Deep --archived false", Kind::Parsed},
      {"categories edit Deep --email a@b", Kind::UsageError},
      {"categories add Deep --work yes", Kind::UsageError},
      {"categories show Deep", Kind::UsageError},
      {"--json=1", Kind::UsageError},
      {"--data-dir", Kind::UsageError},
  };
  for (const auto& c : cases) {
    auto outcome = parse(split(c.line));
    EXPECT_EQ(outcome.kind, c.kind) << "kelo " << c.line << "\n" << outcome.text;
  }
}

TEST(CommandLine, HelpAndErrorsCarryTheNamesAndTexts) {
  const auto root = parse({"--help"}).text;
  EXPECT_TRUE(root.starts_with(
      "Hourlark from the terminal: see and edit your tracked time, with the app open or closed\n"));
  EXPECT_NE(
      root.find("Exit codes: 0 success, 1 failed, 2 invalid arguments, 3 the app must be running, 4 app and "
                "kelo versions differ.\n"),
      std::string::npos);
  // Compared whole, so this text has to be edited whenever the version changes.
  EXPECT_EQ(parse({"-V"}).text, "kelo 0.9.12\n");

  const auto list = parse({"help", "entries", "list"}).text;
  // The parts are looked for one by one, so the layout and order of the help are not fixed by this
  // test.
  for (const char* part : {"--limit <LIMIT>", "1 to 5000 [default: 50]", "--status <STATUS>",
                           "[possible values: pending, approved]", "--billable <BILLABLE>",
                           "[possible values: true, false]", "--json", "--data-dir <DIR>"})
    EXPECT_NE(list.find(part), std::string::npos) << part << "\n" << list;

  // A group without its subcommand shows its own help as the error.
  const auto group = parse({"timers"});
  // The table above expects a usage error for 'timers' and help for --help; the kinds differ, but
  // the texts must be equal.
  EXPECT_EQ(group.text, parse({"timers", "--help"}).text);

  const auto wrong = parse({"entries", "export", "--format", "xml"}).text;
  EXPECT_NE(wrong.find("'xml'"), std::string::npos);
  EXPECT_NE(wrong.find("[possible values: csv, json]"), std::string::npos);
  // --from is given here, so the error has to name the missing --to.
  EXPECT_NE(parse({"entries", "add", "--from", "x"}).text.find("--to <TO>"), std::string::npos);
}

// Every help text speaks of the system kelo runs on.
void expect_linux_wording(const kelo::CommandSpec& c) {
  // The search is case-sensitive and also finds parts of words: 'Cmd' inside a longer word fails
  // the test, 'cmd' does not.
  for (const std::string* text : {&c.about, &c.after_help})
    for (const char* other : {"macOS", "Windows", "Finder", "Cmd"})
      EXPECT_EQ(text->find(other), std::string::npos) << c.name << ": " << *text;
  for (const auto& a : c.args)
    for (const char* other : {"macOS", "Windows", "Finder", "Cmd"})
      EXPECT_EQ(a.help.find(other), std::string::npos) << c.name << " " << a.id << ": " << a.help;
  for (const auto& sub : c.subcommands) expect_linux_wording(sub);
}

TEST(CommandLine, HelpNamesLinuxPlaces) {
  expect_linux_wording(kelo::command_tree());
  const auto install = parse({"help", "install-path"}).text;
  EXPECT_TRUE(install.starts_with("Put kelo on PATH: a symlink in ~/.local/bin\n")) << install;
}

// Writes matches as one string, because Matches has no operator== to compare two of them. The map
// keeps its ids sorted, so equal matches give equal strings. Each value shows its type, flag,
// text, number and decimal: a limit of 50 becomes 'limit=2:0:50:0.000000,'. The level below
// follows inside the braces.
std::string describe(const kelo::Matches& m) {
  std::string out = m.subcommand + "{";
  for (const auto& [id, values] : m.values) {
    out += id + "=";
    for (const auto& v : values)
      out += std::to_string(static_cast<int>(v.type)) + ":" + std::to_string(v.flag) + v.text + ":" +
             std::to_string(v.number) + ":" + std::to_string(v.decimal) + ",";
  }
  return out + (m.sub ? describe(*m.sub) : "") + "}";
}

// The tree narrowed to the first word parses every command line as the
// whole tree does: each command and subcommand, its help, a missing or
// unknown argument, and lines with values and global options.
TEST(CommandLine, TheFirstWordsTreeParsesAsTheWholeTree) {
  std::vector<std::string> lines = {"",
                                    "--json status",
                                    "--version",
                                    "help report",
                                    "reprot",
                                    "report --per day --from 2025-05-30 --json",
                                    "report --by client --billable maybe",
                                    "entries approve a b --all-pending",
                                    "entries export --format json --out /tmp/x -y",
                                    "timers rename t",
                                    "app start --track --data-dir /d",
                                    "settings set idle 5",
                                    "completions fish",
                                    "install-path --dir /x --full"};
  // Builds lines from the tree itself, so a new command or subcommand is covered without a change
  // here. The tail ' x y z' tries positional values whether or not the subcommand takes them.
  for (const auto& top : kelo::command_tree().subcommands) {
    for (const char* tail : {"", " --help", " --bogus", " nosuch"}) lines.push_back(top.name + tail);
    for (const auto& sub : top.subcommands)
      for (const char* tail : {"", " --help", " --bogus", " x y z"})
        lines.push_back(top.name + " " + sub.name + tail);
  }
  for (const auto& line : lines) {
    const auto words = split(line);
    const auto whole = kelo::parse_args(kelo::command_tree(), words);
    // The first word need not be a command: it can be an option, as in '--json status', or
    // misspelled, as in 'reprot'. The narrowed tree must give the same outcome then too.
    const auto narrow = kelo::parse_args(kelo::command_tree(words.empty() ? "" : words[0]), words);
    EXPECT_EQ(narrow.kind, whole.kind) << line;
    EXPECT_EQ(narrow.text, whole.text) << line;
    // Kind and text cover help and errors; this line is what shows a difference in the stored
    // values or defaults.
    EXPECT_EQ(describe(narrow.matches), describe(whole.matches)) << line;
  }
}

TEST(CommandLine, RecordsTakeTheTypedValues) {
  const Args bare = args_of("");
  EXPECT_FALSE(bare.json || bare.full || bare.yes || bare.data_dir || bare.command);
  EXPECT_TRUE(args_of("--json").json);
  EXPECT_EQ(args_of("status --data-dir /x -y").data_dir, "/x");

  const auto approve = get<kelo::EntryCommand, kelo::EntryCommand::Approve>(args_of("entries approve a b c"));
  EXPECT_EQ(approve.entries, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(approve.all_pending);
  // A default RangeArgs has four empty optionals, so equality means that no range option was
  // stored.
  EXPECT_EQ(approve.range, kelo::RangeArgs{});

  const auto edit =
      get<kelo::EntryCommand, kelo::EntryCommand::Edit>(args_of("entries edit a b c --project none"));
  EXPECT_EQ(edit.entries.size(), 3u);
  // 'none' arrives as ordinary text; the reader gives it no special meaning.
  EXPECT_EQ(edit.project, "none");
  EXPECT_FALSE(edit.description);

  const auto add = get<kelo::EntryCommand, kelo::EntryCommand::Add>(
      args_of("entries add --from 2026-09-01T09:00 --to 2026-09-01T10:00"));
  // The reader requires a description, so this value comes from the tree's default, not from an
  // absent match.
  EXPECT_EQ(add.description, "");
  EXPECT_FALSE(add.project || add.category || add.billable);

  const auto list = get<kelo::EntryCommand, kelo::EntryCommand::List>(args_of("entries list"));
  EXPECT_EQ(list.limit, 50u);
  EXPECT_EQ(list.filter, kelo::FilterArgs{});

  const auto exp = get<kelo::EntryCommand, kelo::EntryCommand::Export>(
      args_of("entries export --out report.csv --project Acme --status approved --billable false"));
  EXPECT_EQ(exp.format, kelo::ExportFormat::Csv);
  EXPECT_EQ(exp.out, "report.csv");
  EXPECT_EQ(exp.filter.project, "Acme");
  EXPECT_EQ(exp.filter.status, kelo::StatusFilter::Approved);
  // An empty optional does not equal false, so this shows that the value was stored and not left
  // out.
  EXPECT_EQ(exp.filter.billable, false);

  const Args report = args_of("report");
  // r refers into report, so report has to be a named local that outlives it.
  const auto& r = std::get<kelo::ReportArgs>(report.command->v);
  EXPECT_EQ(r.by, kelo::ReportGroup::Project);
  EXPECT_EQ(r.per, kelo::ReportPeriod::Total);

  const auto cat = get<kelo::CategoryCommand, kelo::CategoryCommand::Edit>(
      args_of("categories edit Deep --billable false"));
  EXPECT_EQ(cat.fields.billable, false);
  EXPECT_FALSE(cat.fields.work);

  const auto proj =
      get<kelo::ProjectCommand, kelo::ProjectCommand::Edit>(args_of("projects edit Acme --rate 85.5"));
  EXPECT_EQ(proj.fields.rate, 85.5);
  EXPECT_FALSE(proj.fields.client || proj.fields.budget || proj.name);
  // The exponent form is accepted: 1e2 is read as 100. The extra parentheses keep the comma
  // between the template arguments from splitting the macro's arguments.
  EXPECT_EQ((get<kelo::ProjectCommand, kelo::ProjectCommand::Edit>(args_of("projects edit Acme --rate 1e2"))
                 .fields.rate),
            100.0);

  const auto client = get<kelo::ClientCommand, kelo::ClientCommand::Edit>(
      args_of(std::vector<std::string>{"clients", "edit", "Acme", "--name", "Acme Ltd"}));
  EXPECT_EQ(client.name, "Acme Ltd");

  EXPECT_EQ((get<kelo::TrackCommand, kelo::TrackCommand::Idle>(args_of("track idle 15")).minutes), 15u);
  EXPECT_FALSE((get<kelo::FocusCommand, kelo::FocusCommand::Start>(args_of("focus start")).label));
  const Args install = args_of("install-path");
  EXPECT_FALSE(std::get<kelo::Command::InstallPath>(install.command->v).dir);
  const Args completions = args_of("completions zsh");
  EXPECT_EQ(std::get<kelo::Command::Completions>(completions.command->v).shell, kelo::CompletionShell::Zsh);

  // Values that look like options are still values, and --json after "--"
  // is a positional value.
  EXPECT_EQ(
      (get<kelo::EntryCommand, kelo::EntryCommand::Add>(
           args_of(std::vector<std::string>{"entries", "add", "--from", "a", "--to", "b", "-d", "--json"}))
           .description),
      "--json");
  EXPECT_EQ((get<kelo::TimerCommand, kelo::TimerCommand::New>(
                 args_of(std::vector<std::string>{"timers", "new", "--", "-x"}))
                 .label),
            "-x");
  // Covers the joined forms: --from=a, and -dStandup with the value right after the short option.
  EXPECT_EQ((get<kelo::EntryCommand, kelo::EntryCommand::Add>(
                 args_of(std::vector<std::string>{"entries", "add", "--from=a", "--to", "b", "-dStandup"}))
                 .description),
            "Standup");
}

// One Matches is filled step by step, each step getting past the last error to the next one. It
// can be read again and again because flags are copied out and no text is moved before the reading
// stops.
TEST(CommandLine, RecordReaderReportsTreeMismatchesAsUsageErrors) {
  kelo::Matches m;
  m.values["json"].push_back(kelo::ArgValue::of(false));
  m.values["full"].push_back(kelo::ArgValue::of(false));
  // json and full are stored and yes is not, so the reading ends at the third flag.
  auto missing_flag = kelo::args_from_matches(m);
  ASSERT_FALSE(missing_flag);
  EXPECT_EQ(missing_flag.error().message, "the following required argument was not provided: yes");

  m.values["yes"].push_back(kelo::ArgValue::of(false));
  m.subcommand = "timers";
  // The level of timers now exists but names no subcommand of its own, so the lookup at the root
  // passes and the one in read_timers fails.
  m.sub = std::make_unique<kelo::Matches>();
  EXPECT_EQ(kelo::args_from_matches(m).error().message, "a subcommand is required but one was not provided");
  m.sub->subcommand = "explode";
  // Needed to get to the name check: without this inner level the error would still be the missing
  // subcommand.
  m.sub->sub = std::make_unique<kelo::Matches>();
  EXPECT_EQ(kelo::args_from_matches(m).error().message, "the subcommand 'explode' wasn't recognized");

  m.sub->subcommand = "new";
  // A count is stored where the record wants text, which makes take_as throw.
  m.sub->sub->values["label"].push_back(kelo::ArgValue::of(std::uint64_t{5}));
  EXPECT_THROW((void)kelo::args_from_matches(m), std::logic_error);

  // A subcommand name that is no command leaves the command out.
  kelo::Matches other;
  // The three flags are required, so without them the reading would fail before it looks at the
  // command.
  for (const char* f : {"json", "full", "yes"}) other.values[f].push_back(kelo::ArgValue::of(false));
  other.subcommand = "elsewhere";
  other.sub = std::make_unique<kelo::Matches>();
  EXPECT_FALSE(kelo::args_from_matches(other)->command);
}

}  // namespace
