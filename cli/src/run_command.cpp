/*
 * Turns parsed arguments into a RunOutcome by mapping the chosen command to protocol operations
 * and sending them through the functions held in Runtime. run_command is the entry: it serves the
 * path and completion commands at once, then derives the data directory and socket with
 * client_paths and hands the rest to a Runner. The Runner reads the clock once, checks times and
 * ranges before it sends the request that needs them, and asks through confirm before it deletes,
 * resets or rebuilds something. Many replies are passed on as received; a few commands combine
 * several requests or reshape the reply.
 */
#include "run_command.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "activity/clock.h"
#include "dates.h"
#include "file_paths.h"
#include "local_commands.h"
#include "locate_app.h"
#include "render_catalog.h"
#include "render_helpers.h"
#include "rpc/socket_path.h"
#include "settings/paths.h"
#include "settings_keys.h"
#include "socket_client.h"
#include "util/fd.h"
#include "util/files.h"
#include "util/os_error.h"
#include "util/unicode.h"

namespace kelo {

namespace {

// Merges several lambdas into one callable, so that std::visit picks the lambda by the type the
// variant holds. An alternative without a matching lambda fails to compile, which points to the
// places a new command kind must be handled.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base types from the lambdas in the braces, as closure types have no names to write
// out.
template <class... F>
Overload(F...) -> Overload<F...>;

// The limit of the single request that review sends. Unlike approve_all_pending, review fetches no
// further page, so with 6000 pending entries it still asks for 5000.
constexpr std::uint32_t kReviewLimit = 5000;
// Entries listed and approved per request by --all-pending.
constexpr std::uint32_t kApprovePage = 500;

// A clearable patch field: set when the option was given, kept otherwise.
template <class T>
projects::Clearable<T> set_if_given(const std::optional<T>& value) {
  // Unset means the patch leaves the field alone. The in_place form below builds the content from
  // the value itself, so the field counts as set.
  if (!value) return std::nullopt;
  return projects::Clearable<T>(std::in_place, *value);
}

// Requires that t holds a value, since it is dereferenced without a test; entry_edit returns the
// error first.
std::optional<std::uint64_t> as_instant(const util::Result<std::int64_t, std::string>& t) {
  return static_cast<std::uint64_t>(*t);
}

// Writes the whole text to the file, private when created. A regular file is
// replaced through a temporary file and a rename, so a failed write keeps the
// old one; through a link the named file is replaced and the link stays. A
// target that is no regular file (a terminal, a pipe, /dev/null) is written in
// place, as there is no file to keep.
util::Result<void, std::string> write_file(const std::string& path, const std::string& content) {
  // stat follows links, so a link to a device counts as the device. A failed stat, whatever its
  // cause, is treated as no existing file and leads to the replacing branch.
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // Opened without O_CREAT or O_TRUNC, because the target is known to exist. A directory also
    // ends up here and fails in open, so its error text is returned; a named pipe blocks here
    // until it has a reader.
    util::Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(util::os_error_text(errno));
    auto done = util::write_all(fd.get(), content);
    // A close can report a write error that was held back until then, so its result counts as much
    // as that of the write.
    if (done) done = fd.close();
    if (!done) return std::unexpected(util::os_error_text(done.error()));
    return {};
  }
  std::filesystem::path target = path;
  std::error_code ec;
  // A rename onto a link would replace the link itself, so the resolved path is used instead. The
  // error_code overload keeps canonical from throwing on a path that is yet to be created; the
  // path then stays as given.
  if (auto resolved = std::filesystem::canonical(path, ec); exists && !ec) target = resolved;
  if (auto replaced = util::replace_atomically(target, content, 0600); !replaced)
    return std::unexpected(util::os_error_text(replaced.error().err));
  return {};
}

// Executes one command. It keeps references to the arguments and the runtime, so both must outlive
// it. The time and date are taken once at construction, so that the ranges of one command agree
// even if midnight passes while it waits for an answer or a reply.
class Runner {
 public:
  Runner(const Args& args, const Runtime& rt, client::ClientPaths paths)
      : args_(args),
        rt_(rt),
        paths_(std::move(paths)),
        now_(rt.now_ms()),
        today_(util::local_date(now_).value_or(util::LocalDate{})) {}

  // A null command means kelo was run without one and gives the status. The lambdas spell out
  // RunOutcome because std::visit needs one common return type, while most handlers return a plain
  // Response.
  RunOutcome run(const Command* command) {
    if (!command) return status();
    return std::visit(Overload{
                          [&](const Command::Status&) -> RunOutcome { return status(); },
                          [&](const AppCommand& c) -> RunOutcome { return app(c); },
                          [&](const TrackCommand& c) -> RunOutcome { return track(c); },
                          [&](const FocusCommand& c) -> RunOutcome {
                            // Whatever is not a Start is sent as a stop, so a further alternative
                            // in FocusCommand would land there without a compile error.
                            if (auto* s = std::get_if<FocusCommand::Start>(&c.v))
                              return call(rpc::op::FocusStart{.label = s->label});
                            return call(rpc::op::FocusStop{});
                          },
                          [&](const TimerCommand& c) -> RunOutcome { return timers(c); },
                          [&](const EntryCommand& c) -> RunOutcome { return entries(c); },
                          [&](const Command::Review& c) -> RunOutcome { return review(c.range); },
                          [&](const ReportArgs& r) -> RunOutcome { return report(r); },
                          [&](const ProjectCommand& c) -> RunOutcome { return projects(c); },
                          [&](const ClientCommand& c) -> RunOutcome { return clients(c); },
                          [&](const CategoryCommand& c) -> RunOutcome { return categories(c); },
                          [&](const SettingsCommand& c) -> RunOutcome { return settings(c); },
                          [&](const Command::Paths&) -> RunOutcome { return call(rpc::op::Paths{}); },
                          // Handled before any preparation.
                          [&](const Command::InstallPath&) -> RunOutcome {
                            // The visit needs a case for this alternative although run_command
                            // returns before a Runner exists; the failure shows up if that order
                            // is ever changed. The same holds for the next two.
                            return Response::failed("unexpected local command");
                          },
                          [&](const Command::UninstallPath&) -> RunOutcome {
                            return Response::failed("unexpected local command");
                          },
                          [&](const Command::Completions&) -> RunOutcome {
                            return Response::failed("unexpected local command");
                          },
                      },
                      command->v);
  }

 private:
  // The rpc operations of this class pass through here, with the same paths. Launching, probing
  // and quitting the app use their own Runtime functions instead.
  Response call(const rpc::Operation& op) { return rt_.call(paths_, op); }

  // Asks, then calls; the question's refusal otherwise.
  Response asked(const std::string& question, const rpc::Operation& op) {
    // confirm gives a Response only when the answer is no or can't be had; an empty result means
    // go on. The operation is already built by then but has not been sent.
    if (auto refused = confirm(args_.yes, question, rt_)) return std::move(*refused);
    return call(op);
  }

  // Reads the text relative to today_. as_end tells parse_time which edge is meant: entry_add and
  // entry_edit pass true for the end of an entry, while starts, split points and due dates pass
  // false.
  util::Result<std::int64_t, std::string> time(const std::string& text, bool as_end) {
    return dates::parse_time(text, as_end, today_);
  }

  Response status() {
    // The start of the day is worked out here from today_, so the reply refers to the local date
    // of this run.
    return call(rpc::op::Status{.day_start = static_cast<std::uint64_t>(dates::day_start_ms(today_))});
  }

  // ---- app and tracking ----------------------------------------------------------

  Response app(const AppCommand& c) {
    return std::visit(Overload{
                          [&](const AppCommand::Start& s) { return app_start(s); },
                          [&](const AppCommand::Status&) { return call(rpc::op::Hello{}); },
                          [&](const AppCommand::Open& o) { return app_open(o.review); },
                          [&](const AppCommand::Quit&) {
                            // With nobody answering on the socket there is nothing to quit, so the
                            // wanted state is already reached and the reply is a success marked
                            // alreadyClosed rather than an error.
                            if (rt_.is_answering(paths_.socket_path)) return rt_.quit_and_wait(paths_);
                            json::Value data = json::Value::object();
                            data["alreadyClosed"] = true;
                            return Response::success(std::move(data));
                          },
                      },
                      c.v);
  }

  // Locates or launches the app, then switches tracking on, then shows the window, then reads the
  // version. The order matters, as the requests need an app that answers. A failure returns at
  // that step and does not undo the earlier ones.
  Response app_start(const AppCommand::Start& s) {
    auto launched = rt_.locate_app(paths_, s.show);
    if (!launched) return Response::failed(launched.error());
    if (s.track) {
      Response r = call(rpc::op::TrackSet{.enabled = true});
      if (!r.ok) return r;
    }
    // The show flag was already handed to locate_app for the case of a launch, so the separate
    // request is sent only when *launched is false.
    if (s.show && !*launched) {
      Response r = call(rpc::op::AppOpen{.review = false});
      if (!r.ok) return r;
    }
    // The greeting comes last and supplies the version for the reply. Only its error text is kept,
    // so a problem here is reported with the code FAILED.
    auto hello = client::hello_from(call(rpc::op::Hello{}));
    if (!hello) return Response::failed(hello.error());
    json::Value data = json::Value::object();
    data["launched"] = *launched;
    // Repeats the request, not the state of the app: false means that tracking was not asked for,
    // and it may still be on.
    data["tracking"] = s.track;
    data["appVersion"] = hello->app_version;
    return Response::success(std::move(data));
  }

  // An answering app is simply told to open. Otherwise it is launched with the show flag set, so a
  // plain open needs no further request and returns an empty object; the review view takes one
  // more AppOpen after the launch.
  Response app_open(bool review) {
    if (rt_.is_answering(paths_.socket_path)) return call(rpc::op::AppOpen{.review = review});
    auto launched = rt_.locate_app(paths_, true);
    if (!launched) return Response::failed(launched.error());
    if (review) return call(rpc::op::AppOpen{.review = true});
    return Response::success(json::Value::object());
  }

  Response track(const TrackCommand& c) {
    return std::visit(
        Overload{
            [&](const TrackCommand::Start&) {
              // Only start makes sure of the app first, without asking for its window. Stop and
              // idle are sent directly and launch nothing here.
              auto launched = rt_.locate_app(paths_, false);
              if (!launched) return Response::failed(launched.error());
              return call(rpc::op::TrackSet{.enabled = true});
            },
            [&](const TrackCommand::Stop&) { return call(rpc::op::TrackSet{.enabled = false}); },
            [&](const TrackCommand::Idle& i) { return call(rpc::op::TrackIdle{.minutes = i.minutes}); },
        },
        c.v);
  }

  // Reset and delete ask for confirmation first; the other timer commands are sent at once. The
  // question quotes the timer as it was typed, before any lookup.
  Response timers(const TimerCommand& c) {
    return std::visit(
        Overload{
            [&](const TimerCommand::List&) { return call(rpc::op::TimersList{}); },
            [&](const TimerCommand::New& t) { return call(rpc::op::TimerCreate{.label = t.label}); },
            [&](const TimerCommand::Start& t) { return call(rpc::op::TimerStart{.timer = t.timer}); },
            [&](const TimerCommand::Pause& t) { return call(rpc::op::TimerPause{.timer = t.timer}); },
            [&](const TimerCommand::Reset& t) {
              return asked(fmt::format("Reset timer \"{}\" to zero?", t.timer),
                           rpc::op::TimerReset{.timer = t.timer});
            },
            [&](const TimerCommand::Rename& t) {
              return call(rpc::op::TimerRename{.timer = t.timer, .label = t.label});
            },
            [&](const TimerCommand::Rm& t) {
              return asked(fmt::format("Delete timer \"{}\"?", t.timer),
                           rpc::op::TimerDelete{.timer = t.timer});
            },
        },
        c.v);
  }

  // ---- entries -----------------------------------------------------------------

  util::Result<activity::EntryFilter, std::string> filter(const RangeArgs& range, const FilterArgs& f) {
    // Uses the date and time fixed at construction, so that filters built in one run share the
    // same clock reading.
    return build_entry_filter(range, f, today_, now_);
  }

  // Shared by review and approve_all_pending, so that for the same range both select by the same
  // rule. An error of the range passes through untouched, as the status is set only on a built
  // filter.
  util::Result<activity::EntryFilter, std::string> pending_filter(const RangeArgs& range) {
    auto f = filter(range, FilterArgs{});
    if (f) f->status = std::string(word(StatusFilter::Pending));
    return f;
  }

  RunOutcome entries(const EntryCommand& c) {
    return std::visit(
        Overload{
            [&](const EntryCommand::List& l) -> RunOutcome {
              auto f = filter(l.range, l.filter);
              if (!f) return Response::invalid_argument(f.error());
              return call(rpc::op::EntriesList{.filter = *f, .limit = l.limit});
            },
            [&](const EntryCommand::Show& s) -> RunOutcome {
              return call(rpc::op::EntryShow{.entry = s.entry});
            },
            [&](const EntryCommand::Add& a) -> RunOutcome { return entry_add(a); },
            [&](const EntryCommand::Edit& e) -> RunOutcome { return entry_edit(e); },
            [&](const EntryCommand::Approve& a) -> RunOutcome {
              // The flag wins over named entries: when both are given, the names are not used and
              // the range decides. Without the flag, an empty list is refused here before a
              // request is sent.
              if (a.all_pending) return approve_all_pending(a.range);
              if (a.entries.empty())
                return Response::invalid_argument("name entries to approve, or pass --all-pending");
              return call(rpc::op::EntriesApprove{.entries = a.entries});
            },
            [&](const EntryCommand::Unapprove& u) -> RunOutcome {
              return call(rpc::op::EntriesUnapprove{.entries = u.entries});
            },
            [&](const EntryCommand::Reject& r) -> RunOutcome {
              return call(rpc::op::EntryReject{.entry = r.entry});
            },
            [&](const EntryCommand::Split& s) -> RunOutcome {
              auto at = time(s.at, false);
              if (!at) return Response::invalid_argument(at.error());
              return call(rpc::op::EntrySplit{.entry = s.entry, .at = static_cast<std::uint64_t>(*at)});
            },
            [&](const EntryCommand::Merge& m) -> RunOutcome {
              return call(rpc::op::EntryMerge{.entry = m.entry, .other = m.other});
            },
            [&](const EntryCommand::Rm& r) -> RunOutcome {
              // Counts the names as given, duplicates included: one name asks "Delete 1 entry?",
              // three ask "Delete 3 entries?".
              const std::string question =
                  fmt::format("Delete {} {}?", r.entries.size(), r.entries.size() == 1 ? "entry" : "entries");
              return asked(question, rpc::op::EntriesDelete{.entries = r.entries});
            },
            [&](const EntryCommand::Rebuild& r) -> RunOutcome {
              // The range is resolved before the question, so that a bad range is reported at once
              // and nobody confirms a rebuild that can't be sent.
              auto range = dates::resolve_range(r.range, today_, now_);
              if (!range) return Response::invalid_argument(range.error());
              return asked(
                  "Rebuild entries from recorded activity? Edits to automatic entries in this range are "
                  "replaced.",
                  rpc::op::EntriesRebuild{.from = static_cast<std::uint64_t>(range->start),
                                          .to = static_cast<std::uint64_t>(range->end)});
            },
            [&](const EntryCommand::Export& e) -> RunOutcome { return export_entries(e); },
        },
        c.v);
  }

  // Parses both times before building the entry, so a bad one sends nothing. When both are bad,
  // the error of the start is the one reported.
  Response entry_add(const EntryCommand::Add& a) {
    auto start = time(a.from, false);
    if (!start) return Response::invalid_argument(start.error());
    auto end = time(a.to, true);
    if (!end) return Response::invalid_argument(end.error());
    activity::NewTimeEntry e;
    e.started_at = static_cast<std::uint64_t>(*start);
    e.ended_at = static_cast<std::uint64_t>(*end);
    e.description = a.description;
    e.category_id = a.category;
    e.project_id = a.project;
    e.billable = a.billable;
    return call(rpc::op::EntryCreate{.entry = e});
  }

  // Builds a patch in which an option that was not given stays unset and so leaves its field
  // unchanged. The one patch goes to all the named entries in a single request.
  Response entry_edit(const EntryCommand::Edit& e) {
    activity::UpdateTimeEntry p;
    if (e.from) {
      auto t = time(*e.from, false);
      if (!t) return Response::invalid_argument(t.error());
      p.started_at = as_instant(t);
    }
    if (e.to) {
      auto t = time(*e.to, true);
      if (!t) return Response::invalid_argument(t.error());
      p.ended_at = as_instant(t);
    }
    p.description = e.description;
    p.category_id = e.category;
    p.project_id = e.project;
    p.billable = e.billable;
    // A patch with no field set would be a request that changes nothing, so it is refused here as
    // a mistake in the arguments.
    if (!p.description && !p.category_id && !p.project_id && !p.started_at && !p.ended_at && !p.billable)
      return Response::invalid_argument("nothing to change; pass a field such as --project");
    return call(rpc::op::EntriesEdit{.entries = e.entries, .patch = p});
  }

  // Every pending entry of the range, a page at a time, so that no request
  // grows with the history; the reply holds all approved entries.
  Response approve_all_pending(const RangeArgs& range) {
    // An unusable range ends here, before the first page is listed.
    auto f = pending_filter(range);
    if (!f) return Response::invalid_argument(f.error());
    json::Value approved = json::Value::array();
    // The ids sent in earlier rounds of the loop.
    std::set<std::string> seen;
    // Pages approved earlier stay approved when a later request fails, so the message says how
    // many there were. A reply without an error, or a failure before the first approval, is
    // returned unchanged.
    auto failed_after = [&](Response r) {
      if (r.error && !approved.empty())
        r.error->message += fmt::format(" ({} approved before this failure)", render::entry_count(approved));
      return r;
    };
    // No offset is sent: the same filter is listed again each round, and approved entries are
    // expected to drop out of it. With 1200 pending entries the rounds take 500, 500 and 200, and
    // the third listing, no longer truncated, ends the loop.
    for (;;) {
      Response listed = call(rpc::op::EntriesList{.filter = *f, .limit = kApprovePage});
      // A listing without data, or below without an array of entries, can't be continued from and
      // is handed back as the outcome.
      if (!listed.data) return failed_after(std::move(listed));
      const auto it = listed.data->find("entries");
      if (it == listed.data->end() || !it->is_array()) return failed_after(std::move(listed));
      auto ids = pending_ids(*it);
      // An entry listed again after its approval would never end the loop.
      std::erase_if(ids, [&](const std::string& id) { return seen.contains(id); });
      // Also the end for a range with nothing pending, which gives a success with an empty array,
      // and for a page that holds only ids seen before.
      if (ids.empty()) break;
      Response done = call(rpc::op::EntriesApprove{.entries = ids});
      if (!done.ok) return failed_after(std::move(done));
      // The approved entries come from this reply, not from the listing. A successful reply
      // without an array adds nothing to the result, yet its ids still count as seen.
      if (done.data && done.data->is_array())
        for (auto& e : *done.data) approved.push_back(std::move(e));
      seen.insert(ids.begin(), ids.end());
      const auto truncated = listed.data->find("truncated");
      // Only an explicit false ends the loop here. If the field is absent or no boolean, another
      // page is listed, and the check for new ids ends the loop instead.
      if (truncated != listed.data->end() && truncated->is_boolean() && !truncated->get<bool>()) break;
    }
    return Response::success(std::move(approved));
  }

  // Has three ways to end: the bare text for printing, the whole reply when JSON output was asked
  // for, or a file and a short summary of count and path. A reply without string content, such as
  // an error, is returned as it came.
  RunOutcome export_entries(const EntryCommand::Export& e) {
    auto f = filter(e.range, e.filter);
    if (!f) return Response::invalid_argument(f.error());
    Response r = call(rpc::op::EntriesExport{.filter = *f, .format = std::string(word(e.format))});
    if (!r.data || !r.data->is_object()) return r;
    const auto content = r.data->find("content");
    if (content == r.data->end() || !content->is_string()) return r;
    if (!e.out) {
      if (args_.json) return r;
      // get_ref refers to the string inside the reply, so the move takes the text without copying
      // it; r is not used afterwards.
      return ReadyText{std::move(content->get_ref<std::string&>())};
    }
    // With an output file the content is left out of the reply, with or without JSON output. A
    // failed write names the path in front of the system's error text.
    if (auto written = write_file(*e.out, content->get_ref<const std::string&>()); !written)
      return Response::failed(fmt::format("{}: {}", *e.out, written.error()));
    json::Value data = json::Value::object();
    const auto count = r.data->find("count");
    // A reply without a count gives null here, so the key is present either way.
    data["count"] = count == r.data->end() ? json::Value(nullptr) : *count;
    data["path"] = *e.out;
    return Response::success(std::move(data));
  }

  Response review(const RangeArgs& range) {
    auto f = pending_filter(range);
    if (!f) return Response::invalid_argument(f.error());
    return call(rpc::op::EntriesList{.filter = *f, .limit = kReviewLimit});
  }

  Response report(const ReportArgs& r) {
    auto f = filter(r.range, r.filter);
    if (!f) return Response::invalid_argument(f.error());
    // The bucket edges come from the range already resolved in the filter, so both describe the
    // same span. The casts turn the bounds back into the signed form they had in
    // build_entry_filter.
    auto edges = dates::bucket_boundaries(static_cast<std::int64_t>(f->start_ms),
                                          static_cast<std::int64_t>(f->end_ms), word(r.per));
    if (!edges) return Response::invalid_argument(edges.error());
    // Converts the edges one by one from signed to the unsigned type the request takes.
    std::vector<std::uint64_t> boundaries(edges->begin(), edges->end());
    return call(rpc::op::Report{.filter = *f, .boundaries = boundaries, .group_by = std::string(word(r.by))});
  }

  // ---- catalog -------------------------------------------------------------------

  Response projects(const ProjectCommand& c) {
    return std::visit(
        Overload{
            [&](const ProjectCommand::List&) { return call(rpc::op::ProjectsList{}); },
            [&](const ProjectCommand::Show& s) {
              // The command has no range option, so the current month serves as the range, and its
              // first day is sent a second time as month_start.
              const auto month = dates::period_range("this-month", today_);
              const auto first = static_cast<std::uint64_t>(dates::day_start_ms(month->first));
              const auto next = static_cast<std::uint64_t>(dates::day_start_ms(month->second));
              return call(rpc::op::ProjectShow{
                  .project = s.project, .range_start = first, .range_end = next, .month_start = first});
            },
            [&](const ProjectCommand::Add& a) { return project_add(a); },
            [&](const ProjectCommand::Edit& e) { return project_edit(e); },
            [&](const ProjectCommand::Rm& r) {
              return asked(fmt::format("Delete project \"{}\"?", r.project),
                           rpc::op::ProjectDelete{.project = r.project});
            },
        },
        c.v);
  }

  // The due date as a start time, when given.
  util::Result<std::optional<std::uint64_t>, std::string> due(const ProjectFields& f) {
    // A missing date is a success holding an empty optional, which differs from an error:
    // project_add then creates the project without a date, and project_edit leaves the date alone.
    if (!f.due) return std::optional<std::uint64_t>{};
    auto t = time(*f.due, false);
    if (!t) return std::unexpected(t.error());
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(*t));
  }

  Response project_add(const ProjectCommand::Add& a) {
    const ProjectFields& f = a.fields;
    auto due_date = due(f);
    if (!due_date) return Response::invalid_argument(due_date.error());
    projects::NewProject p;
    p.client_id = f.client;
    p.name = a.name;
    // Without a colour option one is derived from the name; project_edit has no such fallback, so
    // renaming a project does not change its colour.
    p.color = f.color ? *f.color : render::default_color(a.name);
    p.description = f.description;
    p.ai_hints = f.hints;
    p.status = f.status;
    p.due_date = *due_date;
    p.budget_kind = f.budget_kind;
    p.budget_value = f.budget;
    p.budget_period = f.budget_period;
    p.billable_default = f.billable;
    p.hourly_rate = f.rate;
    return call(rpc::op::ProjectCreate{.project = p});
  }

  Response project_edit(const ProjectCommand::Edit& e) {
    const ProjectFields& f = e.fields;
    auto due_date = due(f);
    if (!due_date) return Response::invalid_argument(due_date.error());
    projects::UpdateProject p;
    // The word none clears the client: the field is set, but to an empty value. Another text sets
    // that client, and without the option the field stays unset and the client is kept.
    if (f.client)
      p.client_id =
          *f.client == "none" ? std::optional<std::string>() : std::optional<std::string>(*f.client);
    p.name = e.name;
    p.color = f.color;
    // set_if_given gives either an unset field or a value, so the fields filled through it can be
    // changed from here but not cleared. The plainly assigned ones have no cleared state to tell
    // apart.
    p.description = set_if_given(f.description);
    p.ai_hints = set_if_given(f.hints);
    p.status = f.status;
    p.due_date = set_if_given(*due_date);
    p.budget_kind = f.budget_kind;
    p.budget_value = set_if_given(f.budget);
    p.budget_period = f.budget_period;
    p.billable_default = f.billable;
    p.hourly_rate = set_if_given(f.rate);
    return call(rpc::op::ProjectEdit{.project = e.project, .patch = p});
  }

  Response clients(const ClientCommand& c) {
    return std::visit(
        Overload{
            [&](const ClientCommand::List&) { return call(rpc::op::ClientsList{}); },
            [&](const ClientCommand::Show& s) { return call(rpc::op::ClientShow{.client = s.client}); },
            [&](const ClientCommand::Add& a) {
              projects::NewClient n;
              n.name = a.name;
              n.email = a.fields.email;
              n.address = a.fields.address;
              n.default_rate = a.fields.rate;
              n.currency = a.fields.currency;
              n.notes = a.fields.notes;
              return call(rpc::op::ClientCreate{.client = n});
            },
            [&](const ClientCommand::Edit& e) {
              // The name and the archived flag come from the command itself, not from the fields
              // shared with add, so a new client can't be created as archived.
              projects::UpdateClient p;
              p.name = e.name;
              p.email = set_if_given(e.fields.email);
              p.address = set_if_given(e.fields.address);
              p.default_rate = set_if_given(e.fields.rate);
              p.currency = set_if_given(e.fields.currency);
              p.notes = set_if_given(e.fields.notes);
              p.archived = e.archived;
              return call(rpc::op::ClientEdit{.client = e.client, .patch = p});
            },
            [&](const ClientCommand::Rm& r) {
              return asked(fmt::format("Delete client \"{}\"?", r.client),
                           rpc::op::ClientDelete{.client = r.client});
            },
        },
        c.v);
  }

  Response categories(const CategoryCommand& c) {
    return std::visit(Overload{
                          [&](const CategoryCommand::List&) { return call(rpc::op::CategoriesList{}); },
                          [&](const CategoryCommand::Add& a) {
                            projects::NewCategory n;
                            n.name = a.name;
                            // Falls back to a colour derived from the name, through the same
                            // function that project_add uses.
                            n.color = a.fields.color ? *a.fields.color : render::default_color(a.name);
                            n.description = a.fields.description;
                            n.billable_default = a.fields.billable;
                            n.counts_as_work = a.fields.work;
                            return call(rpc::op::CategoryCreate{.category = n});
                          },
                          [&](const CategoryCommand::Edit& e) {
                            // These fields are assigned directly, the description too, while the
                            // project and client patches pass theirs through set_if_given.
                            projects::UpdateCategory p;
                            p.name = e.name;
                            p.color = e.fields.color;
                            p.description = e.fields.description;
                            p.billable_default = e.fields.billable;
                            p.counts_as_work = e.fields.work;
                            p.archived = e.archived;
                            return call(rpc::op::CategoryEdit{.category = e.category, .patch = p});
                          },
                          [&](const CategoryCommand::Rm& r) {
                            return asked(fmt::format("Delete category \"{}\"?", r.category),
                                         rpc::op::CategoryDelete{.category = r.category});
                          },
                      },
                      c.v);
  }

  Response settings(const SettingsCommand& c) {
    return std::visit(
        Overload{
            [&](const SettingsCommand::List&) { return call(rpc::op::SettingsGet{}); },
            [&](const SettingsCommand::Get& g) {
              // There is no request for a single setting: the whole set is fetched and the key is
              // looked up in it. That is why an unknown key is noticed here for get, whereas set
              // sends its key without a lookup. The message shows the key as typed, not the form
              // settings_key made of it.
              Response r = call(rpc::op::SettingsGet{});
              if (!r.data) return r;
              auto found = walk_settings(*r.data, settings_key(g.key));
              if (!found) return Response::invalid_argument(fmt::format("unknown setting {}", g.key));
              return Response::success(std::move(*found));
            },
            [&](const SettingsCommand::Set& s) {
              return call(rpc::op::SettingsSet{.key = settings_key(s.key), .value = settings_value(s.value)});
            },
        },
        c.v);
  }

  const Args& args_;
  const Runtime& rt_;
  client::ClientPaths paths_;
  // Must stay declared before today_, because members are initialised in the order of declaration
  // and today_ is computed from now_.
  std::int64_t now_;
  util::LocalDate today_;
};

}  // namespace

// Fills Runtime with the functions used in a real run. Runner and confirm reach the app, the clock
// and the terminal through these fields, so other functions can be put in their place.
Runtime real_runtime() {
  Runtime rt;
  rt.call = client::call;
  rt.quit_and_wait = client::quit_and_wait;
  rt.is_answering = client::is_answering;
  rt.locate_app = client::locate_app;
  rt.now_ms = [] { return activity::now_ms(); };
  // The question goes to stderr and the answer comes from stdin, so both must be terminals. stdout
  // is not tested, which lets a command ask even when its output is piped.
  rt.is_terminal = [] { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1; };
  rt.ask = [](const std::string& prompt) -> std::optional<std::string> {
    // Written to stderr so that it does not mix with the command's result on stdout, and flushed
    // because the prompt ends without a newline.
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    // End of input gives no answer at all, which confirm treats as a refusal, just like an empty
    // line.
    if (!std::getline(std::cin, line)) return std::nullopt;
    return line;
  };
  return rt;
}

// Derives the socket from the data directory, so the directory must be settled first: the given
// one made absolute, or else the default from the settings. The error type is a whole Response,
// which lets run_command return it unchanged.
util::Result<client::ClientPaths, Response> client_paths(const std::optional<std::string>& data_dir_arg) {
  std::string data_dir;
  if (data_dir_arg) {
    auto absolute = make_absolute(*data_dir_arg);
    if (!absolute) return std::unexpected(Response::invalid_argument(absolute.error()));
    data_dir = *absolute;
  } else {
    auto dir = settings::data_dir();
    if (!dir) return std::unexpected(Response::invalid_argument("no home directory; pass --data-dir"));
    data_dir = dir->string();
  }
  auto socket = rpc::socket_paths(data_dir);
  if (!socket) return std::unexpected(Response::invalid_argument(socket.error()));
  return client::ClientPaths{data_dir, socket->dir, socket->path};
}

// An empty result means go ahead; a Response is the refusal to return in place of running the
// operation. With yes set, neither the terminal nor the user is consulted.
std::optional<Response> confirm(bool yes, const std::string& question, const Runtime& runtime) {
  if (yes) return std::nullopt;
  // Without a terminal nobody can answer, so this refuses at once instead of waiting, and repeats
  // the question with the hint about --yes.
  if (!runtime.is_terminal())
    return Response::invalid_argument(fmt::format("{} Pass --yes to confirm.", question));
  auto answer = runtime.ask(fmt::format("{} [y/N] ", question));
  // The bytes are checked before trim sees them; an answer that is not valid UTF-8 counts as no.
  if (answer && util::is_valid_utf8(*answer)) {
    const auto a = util::trim(*answer);
    // The match is exact after trimming: y, Y and yes go ahead, while Yes or YES is a refusal,
    // like anything else.
    if (a == "y" || a == "Y" || a == "yes") return std::nullopt;
  }
  return Response::failed("Nothing was changed.");
}

// Collects the ids in list order and keeps duplicates. It does not look at the status, so the list
// must already be limited to pending entries. An element that is no object or has no string id is
// skipped without an error.
std::vector<std::string> pending_ids(const json::Value& entries) {
  std::vector<std::string> ids;
  if (!entries.is_array()) return ids;
  for (const auto& e : entries) {
    if (!e.is_object()) continue;
    const auto it = e.find("id");
    if (it != e.end() && it->is_string()) ids.push_back(it->get<std::string>());
  }
  return ids;
}

// Resolves the range and copies the options into a filter. It takes the date and the time as
// arguments instead of reading the clock, so the same input resolves against the same moment. An
// option that was not given adds no condition.
util::Result<activity::EntryFilter, std::string> build_entry_filter(const RangeArgs& range,
                                                                    const FilterArgs& f,
                                                                    util::LocalDate today,
                                                                    std::int64_t now_ms) {
  auto r = dates::resolve_range(range, today, now_ms);
  if (!r) return std::unexpected(r.error());
  activity::EntryFilter filter;
  filter.start_ms = static_cast<std::uint64_t>(r->start);
  filter.end_ms = static_cast<std::uint64_t>(r->end);
  filter.project_id = f.project;
  filter.client_id = f.client;
  filter.category_id = f.category;
  filter.app = f.app;
  // Tested first because word needs an actual status; without the option the status field keeps
  // its default.
  if (f.status) filter.status = std::string(word(*f.status));
  filter.billable = f.billable;
  filter.search = f.search;
  return filter;
}

RunOutcome run_command(const Args& args, const Runtime& runtime) {
  // These three need neither a data directory nor a socket, so they come before client_paths and
  // still work where no home directory can be found.
  if (args.command) {
    if (auto* c = std::get_if<Command::InstallPath>(&args.command->v)) return install_path(c->dir);
    if (std::holds_alternative<Command::UninstallPath>(args.command->v)) return uninstall_path();
    if (auto* c = std::get_if<Command::Completions>(&args.command->v)) return completions(c->shell);
  }
  auto paths = client_paths(args.data_dir);
  if (!paths) return std::move(paths).error();
  Runner runner(args, runtime, std::move(*paths));
  // The pointer refers into args, which outlives the call; null stands for a run without a
  // command.
  return runner.run(args.command ? &*args.command : nullptr);
}

}  // namespace kelo
