/*
 * Turns one decoded request into one Response. handle_request refuses a foreign protocol version,
 * then dispatch visits the operation with a Run, whose matching overload returns either JSON or a
 * services error that api_error translates. Inside an overload TRY leaves at the first error, so
 * the order of its lines decides which error the client sees and guarantees that nothing is
 * written after a failed check or lookup. The host pointer is null when no app is behind the call;
 * operations that need the app fail then, and the others work on the state alone.
 */
#include "rpc/dispatch.h"

#include <fmt/format.h>

#include <limits>

#include "activity/clock.h"
#include "rpc/replies.h"
#include "services/catalog.h"
#include "services/entries.h"
#include "services/resolve.h"
#include "services/settings.h"
#include "services/status.h"
#include "services/timers.h"
#include "settings/paths.h"
#include "state/app_state.h"
#include "util/try.h"

namespace rpc {

namespace {

using Reply = services::Result<Json>;
using services::Error;

// The most entries one list may ask for.
inline constexpr std::uint32_t kMaxListLimit = 5000;
// Counted in periods, not boundaries: n periods are described by n + 1 boundaries.
inline constexpr std::size_t kMaxReportPeriods = 400;

// Shared by the operations that check a time range here, so that they refuse it in the same words.
Error range_refused() { return Error::invalid_argument("--to must be after --from"); }

// Times arrive unsigned but the services take signed ones. A value above the signed maximum is
// held at that maximum instead of wrapping to a negative time: 2^63 becomes 2^63 - 1, and smaller
// values pass unchanged.
std::int64_t as_signed(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(v);
}

// True when some boundary is not greater than the one before it.
bool boundaries_out_of_order(std::span<const std::uint64_t> boundaries) {
  // Starts at the second element, so an empty or single-element list counts as ordered; the caller
  // has to check the size itself. For {5, 5} the comparison at i = 1 already returns true.
  for (std::size_t i = 1; i < boundaries.size(); ++i)
    if (boundaries[i] <= boundaries[i - 1]) return true;
  return false;
}

// The reply of operations after which there is no row to show, such as a deletion. It carries the
// full id, even when the request named the thing by a shorter reference.
Json id_reply(std::string_view id) {
  Json o = Json::object();
  o["id"] = id;
  return o;
}

// Each kind: check the protocol's arguments, resolve the references, run the
// typed operation and write its reply. `now` is read once per request and
// stamps everything the operation writes.
struct Run {
  // A reference, so a Run must not outlive the context it was built from; dispatch keeps it only
  // for the length of one visit.
  const RpcContext& context;
  // In milliseconds.
  std::int64_t now;

  AppState& state() const { return context.state; }

  // Gives the host or the error that ends an operation needing the app. Callers wrap it in TRY
  // before anything else, so offline such an operation stops with no effect.
  services::Result<RpcHost*> host() const {
    if (context.host == nullptr)
      return std::unexpected(Error::app_not_running(std::string(kAppNotRunningMessage)));
    return context.host;
  }

  // A reply object that carries the names map as well.
  Reply with_names(Json reply) const {
    // The names are loaded after the operation's own work, and a failure to load them fails the
    // whole reply instead of leaving the map out.
    reply["names"] = names_to_json(TRY(services::load_names(state())));
    return reply;
  }

  // Also answers the two focus operations, so their client sees the state after the change without
  // a second request. The store is read first; if that fails, the host is not asked for its
  // breaks.
  Reply status(std::uint64_t day_start) const {
    auto day = TRY(services::day_status(state(), day_start, now));
    std::optional<Json> breaks;
    if (context.host) breaks = context.host->break_status();
    Json reply = Json::object();
    reply["running"] = context.host != nullptr;
    reply["appVersion"] = kAppVersion;
    reply["activity"] = tick_to_json(day.activity);
    reply["pendingEntries"] = day.pending_entries;
    reply["timers"] = timers_to_json(day.timers);
    // Without a host the key is still there, with null as its value, so a reader can rely on it.
    reply["breaks"] = breaks ? std::move(*breaks) : Json(nullptr);
    return reply;
  }

  // The common path of the operations on an existing timer: the reference becomes an id, the
  // change runs on that id, and the timers it returns become the reply. Change is a template
  // parameter so that both plain service functions and the capturing lambda of the rename fit.
  template <class Change>
  Reply timer_change(std::string_view reference, Change change) const {
    // A named local because a change may take the id as a string_view, which needs the text to
    // live until the call is over.
    const std::string id = TRY(services::resolve_timer(state(), reference));
    return timers_to_json(TRY(change(state(), id)));
  }

  // ---- the operations, in the protocol's order ----

  Reply operator()(const op::Hello&) const {
    // Reads only constants and the context, so it answers even when a store lock is poisoned.
    Json o = Json::object();
    o["appVersion"] = kAppVersion;
    o["protocolVersion"] = kProtocolVersion;
    o["running"] = context.host != nullptr;
    o["dataDir"] = context.data_dir;
    return o;
  }

  Reply operator()(const op::Status& p) const { return status(p.day_start); }

  Reply operator()(const op::AppOpen& p) const {
    TRY(host())->open_app(p.review);
    return Json::object();
  }

  Reply operator()(const op::AppQuit&) const {
    TRY(host())->quit_app();
    return Json::object();
  }

  Reply operator()(const op::TrackSet& p) const {
    // The reply is built from the request's value, which is right only because TRY has already
    // left if storing it failed.
    TRY(services::set_capture_enabled(state(), p.enabled, now));
    Json o = Json::object();
    o["captureEnabled"] = p.enabled;
    return o;
  }

  Reply operator()(const op::TrackIdle& p) const {
    // The allowed range is enforced by the service, not here: 0 and 1441 minutes come back as an
    // invalid argument.
    TRY(services::set_idle_minutes(state(), p.minutes));
    Json o = Json::object();
    o["idleThresholdMinutes"] = p.minutes;
    return o;
  }

  Reply operator()(const op::FocusStart& p) const {
    RpcHost* h = TRY(host());
    // The host reports a refusal in its own form; or_failed makes it a services error, which
    // reaches the client as FAILED with the host's text.
    TRY(services::or_failed(h->start_focus(p.label)));
    // The request carries no start of day, unlike op::Status, so the local day that contains `now`
    // is used.
    return status(services::local_day_start(now));
  }

  Reply operator()(const op::FocusStop&) const {
    RpcHost* h = TRY(host());
    TRY(services::or_failed(h->stop_focus()));
    return status(services::local_day_start(now));
  }

  Reply operator()(const op::TimersList&) const {
    return timers_to_json(TRY(services::list_timers(state())));
  }
  Reply operator()(const op::TimerCreate& p) const {
    return timers_to_json(TRY(services::create_timer(state(), p.label)));
  }
  Reply operator()(const op::TimerStart& p) const { return timer_change(p.timer, services::start_timer); }
  Reply operator()(const op::TimerPause& p) const { return timer_change(p.timer, services::pause_timer); }
  Reply operator()(const op::TimerReset& p) const { return timer_change(p.timer, services::reset_timer); }
  Reply operator()(const op::TimerDelete& p) const { return timer_change(p.timer, services::delete_timer); }
  Reply operator()(const op::TimerRename& p) const {
    // Capturing p by reference is fine here because timer_change calls the lambda before it
    // returns.
    return timer_change(
        p.timer, [&](AppState& s, std::string_view id) { return services::rename_timer(s, id, p.label); });
  }

  Reply operator()(const op::EntriesList& p) const {
    // Checked before the filter is resolved, so a bad limit is reported without touching the
    // store. The limits 1 and 5000 pass; 0 and 5001 do not.
    if (p.limit < 1 || p.limit > kMaxListLimit)
      return std::unexpected(Error::invalid_argument(fmt::format("--limit must be 1 to {}", kMaxListLimit)));
    const auto filter = TRY(services::resolve_filter(state(), p.filter));
    auto page = TRY(services::query_entries(state(), filter, p.limit));
    Json o = Json::object();
    o["entries"] = entries_to_json(page.entries);
    // Tells the client that more entries matched than the limit let through.
    o["truncated"] = page.truncated;
    return with_names(std::move(o));
  }

  Reply operator()(const op::EntryShow& p) const {
    const std::string id = TRY(services::resolve_entry(state(), p.entry));
    Json o = Json::object();
    // Two steps can fail here: the inner TRY covers loading the detail, the outer one turning it
    // into JSON.
    o["detail"] = TRY(entry_detail_to_json(TRY(services::entry_detail(state(), id))));
    return with_names(std::move(o));
  }

  Reply operator()(const op::EntryCreate& p) const {
    // Comes before the references are looked up: an entry from 9 to 9 with an unknown category
    // gets the range error, not a not-found one. An empty range is refused along with a reversed
    // one.
    if (p.entry.ended_at <= p.entry.started_at) return std::unexpected(range_refused());
    // The operation is const, so the ids replace the references in a copy.
    activity::NewTimeEntry entry = p.entry;
    entry.category_id = TRY(services::resolve_optional_category(state(), entry.category_id));
    entry.project_id = TRY(services::resolve_optional_project(state(), entry.project_id));
    return entry_to_json(TRY(services::create_entry(state(), entry, now)));
  }

  Reply operator()(const op::EntriesEdit& p) const {
    // An entry named twice yields one id, at the place of its first mention, and the reply follows
    // that order.
    const auto ids = TRY(services::resolve_entries(state(), p.entries));
    // References inside the patch are settled before any entry is edited, so an unknown one
    // changes nothing.
    const auto patch = TRY(services::resolve_entry_patch(state(), p.patch));
    return entries_to_json(TRY(services::edit_entries(state(), ids, patch, now)));
  }

  Reply operator()(const op::EntriesApprove& p) const {
    const auto ids = TRY(services::resolve_entries(state(), p.entries));
    return entries_to_json(TRY(services::approve_entries(state(), ids, now)));
  }

  Reply operator()(const op::EntriesUnapprove& p) const {
    const auto ids = TRY(services::resolve_entries(state(), p.entries));
    return entries_to_json(TRY(services::unapprove_entries(state(), ids, now)));
  }

  Reply operator()(const op::EntryReject& p) const {
    const std::string id = TRY(services::resolve_entry(state(), p.entry));
    TRY(services::reject_entry(state(), id, now));
    return id_reply(id);
  }

  Reply operator()(const op::EntrySplit& p) const {
    const std::string id = TRY(services::resolve_entry(state(), p.entry));
    // A split point too large for a signed time becomes the maximum, and the service then judges
    // it like any other point.
    auto [first, second] = TRY(services::split_entry(state(), id, as_signed(p.at), now));
    const activity::TimeEntry both[] = {std::move(first), std::move(second)};
    return entries_to_json(both);
  }

  Reply operator()(const op::EntryMerge& p) const {
    // Two different references can name the same entry. Both resolve to one id, and merge_entries
    // refuses that pair.
    const std::string id = TRY(services::resolve_entry(state(), p.entry));
    const std::string other = TRY(services::resolve_entry(state(), p.other));
    return entry_to_json(TRY(services::merge_entries(state(), id, other, now)));
  }

  Reply operator()(const op::EntriesDelete& p) const {
    const auto ids = TRY(services::resolve_entries(state(), p.entries));
    TRY(services::delete_entries(state(), ids, now));
    Json o = Json::object();
    // Lists the full ids found before the deletion, each once, whatever form the request used.
    o["deleted"] = texts_to_json(ids);
    return o;
  }

  Reply operator()(const op::EntriesRebuild& p) const {
    // Compared while both are still unsigned, before as_signed can change them.
    if (p.to <= p.from) return std::unexpected(range_refused());
    return entries_to_json(TRY(services::rebuild_entries(state(), as_signed(p.from), as_signed(p.to), now)));
  }

  Reply operator()(const op::EntriesExport& p) const {
    // Parsed before the filter, so an unknown format is reported first. The names are
    // case-sensitive: "CSV" is refused.
    auto format = activity::parse_export_format(p.format);
    if (!format) return std::unexpected(Error::invalid_argument(std::move(format).error()));
    const auto filter = TRY(services::resolve_filter(state(), p.filter));
    auto exported = TRY(services::export_entries(state(), filter, *format));
    Json o = Json::object();
    o["format"] = p.format;
    o["count"] = exported.count;
    o["content"] = std::move(exported.text);
    return o;
  }

  Reply operator()(const op::Report& p) const {
    // The size is tested first, so the scan for order runs only on 2 to 401 boundaries. 401
    // boundaries make 400 periods and pass; 402 would make 401 and are refused.
    if (p.boundaries.size() < 2 || p.boundaries.size() > kMaxReportPeriods + 1 ||
        boundaries_out_of_order(p.boundaries))
      return std::unexpected(Error::invalid_argument(
          fmt::format("a report needs 1 to {} increasing periods", kMaxReportPeriods)));
    // Comes after the boundaries: {5, 5} with an unknown grouping gets the message about periods.
    auto group = activity::parse_report_group(p.group_by);
    if (!group) return std::unexpected(Error::invalid_argument(std::move(group).error()));
    const auto filter = TRY(services::resolve_filter(state(), p.filter));
    auto cells = TRY(services::run_report(state(), filter, p.boundaries, *group));
    Json o = Json::object();
    o["cells"] = report_cells_to_json(cells);
    o["boundaries"] = numbers_to_json(p.boundaries);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectsList&) const {
    Json o = Json::object();
    o["projects"] = projects_to_json(TRY(services::list_projects(state())));
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectShow& p) const {
    const std::string id = TRY(services::resolve_project(state(), p.project));
    // The project is looked up again by id, and no lock is held since the resolution, which is why
    // it can be missing from the view.
    auto view = TRY(services::show_project(state(), id, p.range_start, p.range_end, p.month_start));
    // Deleted between resolution and now.
    if (!view.project)
      return std::unexpected(Error::not_found(fmt::format("no project matches \"{}\"", p.project)));
    Json o = Json::object();
    o["project"] = project_to_json(*view.project);
    o["stats"] = view.stats ? project_stats_to_json(*view.stats) : Json(nullptr);
    o["rules"] = project_rules_to_json(view.rules);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectCreate& p) const {
    // Copied so that the client's id can take the place of the reference in it.
    projects::NewProject project = p.project;
    project.client_id = TRY(services::resolve_optional_client(state(), project.client_id));
    return project_to_json(TRY(services::create_project(state(), project, now)));
  }

  Reply operator()(const op::ProjectEdit& p) const {
    const std::string id = TRY(services::resolve_project(state(), p.project));
    projects::UpdateProject patch = p.patch;
    // Only a client given as text is a reference; left out keeps, null clears.
    if (patch.client_id && *patch.client_id)
      *patch.client_id = TRY(services::resolve_client(state(), **patch.client_id));
    return project_to_json(TRY(services::update_project(state(), id, patch, now)));
  }

  Reply operator()(const op::ProjectDelete& p) const {
    // Resolved before the deletion because a deleted project can no longer be found by its name,
    // and the reply needs the id.
    const std::string id = TRY(services::resolve_project(state(), p.project));
    TRY(services::delete_project(state(), id, now));
    return id_reply(id);
  }

  Reply operator()(const op::ClientsList&) const {
    return clients_to_json(TRY(services::list_clients(state())));
  }

  Reply operator()(const op::ClientShow& p) const {
    const std::string id = TRY(services::resolve_client(state(), p.client));
    auto view = TRY(services::show_client(state(), id));
    Json o = Json::object();
    // A client deleted since it was resolved shows as null.
    o["client"] = view.client ? client_to_json(*view.client) : Json(nullptr);
    o["projects"] = projects_to_json(view.projects);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ClientCreate& p) const {
    return client_to_json(TRY(services::create_client(state(), p.client, now)));
  }

  Reply operator()(const op::ClientEdit& p) const {
    const std::string id = TRY(services::resolve_client(state(), p.client));
    return client_to_json(TRY(services::update_client(state(), id, p.patch, now)));
  }

  Reply operator()(const op::ClientDelete& p) const {
    const std::string id = TRY(services::resolve_client(state(), p.client));
    TRY(services::delete_client(state(), id, now));
    return id_reply(id);
  }

  Reply operator()(const op::CategoriesList&) const {
    return categories_to_json(TRY(services::list_categories(state())));
  }

  Reply operator()(const op::CategoryCreate& p) const {
    return category_to_json(TRY(services::create_category(state(), p.category, now)));
  }

  Reply operator()(const op::CategoryEdit& p) const {
    // Finds archived categories as well, so an edit can bring one back by name.
    const std::string id = TRY(services::resolve_category(state(), p.category));
    return category_to_json(TRY(services::update_category(state(), id, p.patch, now)));
  }

  Reply operator()(const op::CategoryDelete& p) const {
    const std::string id = TRY(services::resolve_category(state(), p.category));
    TRY(services::delete_category(state(), id, now));
    return id_reply(id);
  }

  Reply operator()(const op::SettingsGet&) const {
    // Settings are read without the store lock and stay available when that lock is poisoned.
    return settings::Settings::to_value(services::current_settings(state()));
  }

  Reply operator()(const op::SettingsSet& p) const {
    // The change is in place before the host hears of it, and a refused key or value leaves here,
    // so the host is told of successful changes only. Both versions are passed so the host can
    // compare them.
    auto change = TRY(services::set_setting(state(), p.key, p.value));
    if (context.host) context.host->settings_changed(change.previous, change.next);
    return settings::Settings::to_value(change.next);
  }

  Reply operator()(const op::Paths&) const {
    return json::sorted(settings::resolve_paths(std::string(context.data_dir)).to_value());
  }
};

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a Code is added.
ApiError api_error(services::Error error) {
  using services::Code;
  switch (error.code) {
    case Code::InvalidArgument:
      return ApiError::invalid_argument(std::move(error.message));
    case Code::NotFound:
      return ApiError::not_found(std::move(error.message));
    case Code::Ambiguous:
      return ApiError::ambiguous(std::move(error.message), std::move(error.candidates));
    case Code::AppNotRunning:
      return ApiError{std::string(kAppNotRunning), std::move(error.message), {}};
    case Code::LockPoisoned:
      // The service's own message is dropped for a fixed text, so this failure reads the same
      // whichever operation met it.
      return ApiError::failed(kStoreLocksPoisoned);
    case Code::Failed:
      // Leaves the switch for the return below, which also covers a value outside the enumeration.
      break;
  }
  return ApiError::failed(std::move(error.message));
}

// std::visit picks the overload of Run by the type held in the operation. A new alternative
// without an overload does not compile, so none can be left unanswered.
util::Result<json::SortedValue, ApiError> dispatch(const RpcContext& context, const Operation& operation) {
  const Run run{context, activity::now_ms()};
  auto reply = std::visit(run, operation);
  if (!reply) return std::unexpected(api_error(std::move(reply).error()));
  return std::move(*reply);
}

Response handle_request(AppState& state, RpcHost* host, std::string_view data_dir, Request request) {
  // Has to stay first: a request in another version must neither run nor reach the host's hook.
  if (request.protocol_version != kProtocolVersion)
    return Response::failure(ApiError::protocol_mismatch(request.protocol_version));
  // Holds references and views into the arguments and is used only within this call.
  const RpcContext context{state, data_dir, host};
  auto data = dispatch(context, request.operation);
  if (!data) return Response::failure(std::move(data).error());
  // Called for reading operations too, but not for failed ones. The request is still whole here,
  // because dispatch took its operation by const reference.
  if (host) host->after_request(state, request);
  return Response::success(std::move(*data));
}

}  // namespace rpc
