#include "rpc/dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "activity/clock.h"
#include "activity/history/approval.h"
#include "activity/history/deletion.h"
#include "activity/history/entry_edits.h"
#include "activity/history/split_merge.h"
#include "activity/store_entries.h"
#include "projects/categories.h"
#include "projects/clients.h"
#include "projects/project_store.h"
#include "rpc/fetches.h"
#include "rpc/locks.h"
#include "rpc/replies.h"
#include "rpc/resolve.h"
#include "settings/paths.h"
#include "state/app_state.h"
#include "util/try.h"
#include "util/unicode.h"

namespace rpc {

namespace {

using Reply = std::expected<Json, ApiError>;

inline constexpr std::uint64_t kMaxIdleMinutes = 1440;
inline constexpr std::size_t kMaxReportPeriods = 400;
// Who approves the entries that entriesApprove approves.
inline constexpr std::string_view kApprover = "user";

ApiError range_refused() { return ApiError::invalid_argument("--to must be after --from"); }

std::int64_t as_signed(std::uint64_t v) {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(v);
}

// The request and what it runs against; `now` is read once per request and
// stamps everything the operation writes.
struct Run {
  const RpcContext& context;
  std::int64_t now;

  AppState& state() const { return context.state; }

  Resolved<RpcHost*> host() const {
    if (context.host == nullptr) return std::unexpected(ApiError::app_not_running());
    return context.host;
  }

  // Runs `body` on the store under its lock.
  template <class F>
  auto with_store(F body) const -> decltype(body(std::declval<activity::ActivityStore&>())) {
    auto store = TRY(lock(state().store));
    return body(*store);
  }

  template <class F>
  auto with_timers(F body) const -> decltype(body(std::declval<activity::TimerStore&>())) {
    auto timers = TRY(lock(state().timers));
    return body(*timers);
  }

  // The timer operations all answer the whole list after the change.
  Reply timer_change(std::string_view reference,
                     db::Result<activity::TimerList> (*change)(activity::TimerStore&,
                                                               std::string_view)) const {
    const std::string id = TRY(resolve_timer(state(), reference));
    auto timers = TRY(with_timers([&](activity::TimerStore& t) { return or_failed(change(t, id)); }));
    return timers_to_json(timers);
  }

  // A reply object that carries the names map as well.
  Reply with_names(Json reply) const {
    reply["names"] = TRY(load_names(state()));
    return reply;
  }

  Reply status_of_today() const { return status_reply(context, local_day_start(now), now); }

  // ---- the operations, in the protocol's order ----

  Reply operator()(const op::Hello&) const {
    Json o = Json::object();
    o["appVersion"] = kAppVersion;
    o["protocolVersion"] = kProtocolVersion;
    o["running"] = context.host != nullptr;
    o["dataDir"] = context.data_dir;
    return o;
  }

  Reply operator()(const op::Status& p) const { return status_reply(context, p.day_start, now); }

  Reply operator()(const op::AppOpen& p) const {
    TRY(host())->open_app(p.review);
    return Json::object();
  }

  Reply operator()(const op::AppQuit&) const {
    TRY(host())->quit_app();
    return Json::object();
  }

  Reply operator()(const op::TrackSet& p) const {
    TRY(with_store(
        [&](activity::ActivityStore& s) { return or_failed(s.set_capture_enabled(p.enabled, now)); }));
    Json o = Json::object();
    o["captureEnabled"] = p.enabled;
    return o;
  }

  Reply operator()(const op::TrackIdle& p) const {
    if (p.minutes < 1 || p.minutes > kMaxIdleMinutes)
      return std::unexpected(ApiError::invalid_argument("the idle threshold must be 1 to 1440 minutes"));
    TRY(with_store(
        [&](activity::ActivityStore& s) { return or_failed(s.set_idle_threshold(p.minutes * 60'000)); }));
    Json o = Json::object();
    o["idleThresholdMinutes"] = p.minutes;
    return o;
  }

  Reply operator()(const op::FocusStart& p) const {
    RpcHost* h = TRY(host());
    TRY(or_failed(h->start_focus(p.label)));
    return status_of_today();
  }

  Reply operator()(const op::FocusStop&) const {
    RpcHost* h = TRY(host());
    TRY(or_failed(h->stop_focus()));
    return status_of_today();
  }

  Reply operator()(const op::TimersList&) const { return timers_to_json(TRY(load_timers(state()))); }

  Reply operator()(const op::TimerCreate& p) const {
    const std::string_view label = util::trim(p.label);
    if (label.empty()) return std::unexpected(ApiError::invalid_argument("a timer needs a label"));
    auto timers = TRY(
        with_timers([&](activity::TimerStore& t) { return or_failed(activity::create_timer(t, label)); }));
    return timers_to_json(timers);
  }

  Reply operator()(const op::TimerStart& p) const { return timer_change(p.timer, activity::start_timer); }
  Reply operator()(const op::TimerPause& p) const { return timer_change(p.timer, activity::pause_timer); }
  Reply operator()(const op::TimerReset& p) const { return timer_change(p.timer, activity::reset_timer); }
  Reply operator()(const op::TimerDelete& p) const { return timer_change(p.timer, activity::delete_timer); }

  Reply operator()(const op::TimerRename& p) const {
    const std::string id = TRY(resolve_timer(state(), p.timer));
    // A blank label is the store's to refuse.
    const std::string_view label = util::trim(p.label);
    auto timers = TRY(with_timers(
        [&](activity::TimerStore& t) { return or_failed(activity::rename_timer(t, id, label)); }));
    return timers_to_json(timers);
  }

  Reply operator()(const op::EntriesList& p) const {
    if (p.limit < 1 || p.limit > kMaxListLimit)
      return std::unexpected(
          ApiError::invalid_argument(fmt::format("--limit must be 1 to {}", kMaxListLimit)));
    const auto filter = TRY(resolve_filter(state(), p.filter));
    auto page = TRY(query_entries(state(), filter, p.limit));
    Json o = Json::object();
    o["entries"] = entries_to_json(page.entries);
    o["truncated"] = page.truncated;
    return with_names(std::move(o));
  }

  Reply operator()(const op::EntryShow& p) const {
    const std::string id = TRY(resolve_entry(state(), p.entry));
    auto detail = TRY(with_store([&](activity::ActivityStore& s) -> Reply {
      return entry_detail_to_json(TRY(or_failed(activity::load_entry_detail(s, id))));
    }));
    Json o = Json::object();
    o["detail"] = std::move(detail);
    return with_names(std::move(o));
  }

  Reply operator()(const op::EntryCreate& p) const {
    if (p.entry.ended_at <= p.entry.started_at) return std::unexpected(range_refused());
    activity::NewTimeEntry entry = p.entry;
    entry.category_id = TRY(resolve_optional_category(state(), entry.category_id));
    entry.project_id = TRY(resolve_optional_project(state(), entry.project_id));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return entry_to_json(TRY(or_failed(activity::history::create_manual_entry(s, entry, now))));
    });
  }

  Reply operator()(const op::EntriesEdit& p) const {
    const auto ids = TRY(resolve_entries(state(), p.entries));
    const auto patch = TRY(resolve_entry_patch(state(), p.patch));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return entries_to_json(TRY(or_failed(activity::history::edit_entries(s, ids, patch, now))));
    });
  }

  Reply operator()(const op::EntriesApprove& p) const {
    const auto ids = TRY(resolve_entries(state(), p.entries));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      TRY(or_failed(activity::history::approve_entries(s, ids, kApprover, now)));
      return entries_to_json(activity::get_time_entries(s, ids));
    });
  }

  Reply operator()(const op::EntriesUnapprove& p) const {
    const auto ids = TRY(resolve_entries(state(), p.entries));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      TRY(or_failed(activity::history::unapprove_entries(s, ids, now)));
      return entries_to_json(activity::get_time_entries(s, ids));
    });
  }

  Reply operator()(const op::EntryReject& p) const {
    const std::string id = TRY(resolve_entry(state(), p.entry));
    TRY(with_store(
        [&](activity::ActivityStore& s) { return or_failed(activity::history::reject_entry(s, id, now)); }));
    Json o = Json::object();
    o["id"] = id;
    return o;
  }

  Reply operator()(const op::EntrySplit& p) const {
    const std::string id = TRY(resolve_entry(state(), p.entry));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      auto [first, second] = TRY(or_failed(activity::history::split_entry(s, id, as_signed(p.at), now)));
      const activity::TimeEntry both[] = {std::move(first), std::move(second)};
      return entries_to_json(both);
    });
  }

  Reply operator()(const op::EntryMerge& p) const {
    const std::string id = TRY(resolve_entry(state(), p.entry));
    const std::string other = TRY(resolve_entry(state(), p.other));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return entry_to_json(TRY(or_failed(activity::history::merge_entries(s, id, other, now))));
    });
  }

  Reply operator()(const op::EntriesDelete& p) const {
    const auto ids = TRY(resolve_entries(state(), p.entries));
    TRY(with_store([&](activity::ActivityStore& s) {
      return or_failed(activity::history::delete_with_undo(s, ids, std::nullopt, std::nullopt, now));
    }));
    Json o = Json::object();
    o["deleted"] = texts_to_json(ids);
    return o;
  }

  Reply operator()(const op::EntriesRebuild& p) const {
    if (p.to <= p.from) return std::unexpected(range_refused());
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return entries_to_json(
          TRY(or_failed(activity::rebuild_entries(s, as_signed(p.from), as_signed(p.to), now))));
    });
  }

  Reply operator()(const op::EntriesExport& p) const {
    activity::ExportFormat format;
    if (p.format == "csv") {
      format = activity::ExportFormat::Csv;
    } else if (p.format == "json") {
      format = activity::ExportFormat::Json;
    } else {
      return std::unexpected(ApiError::invalid_argument(fmt::format("unknown export format {}", p.format)));
    }
    const auto filter = TRY(resolve_filter(state(), p.filter));
    auto exported = TRY(export_entries(state(), filter, format));
    Json o = Json::object();
    o["format"] = p.format;
    o["count"] = exported.count;
    o["content"] = std::move(exported.text);
    return o;
  }

  Reply operator()(const op::Report& p) const {
    if (p.boundaries.size() < 2 || p.boundaries.size() > kMaxReportPeriods + 1 ||
        boundaries_out_of_order(p.boundaries))
      return std::unexpected(ApiError::invalid_argument(
          fmt::format("a report needs 1 to {} increasing periods", kMaxReportPeriods)));
    auto group = activity::parse_report_group(p.group_by);
    if (!group) return std::unexpected(ApiError::invalid_argument(std::move(group).error()));
    const auto filter = TRY(resolve_filter(state(), p.filter));
    auto cells = TRY(run_report(state(), filter, p.boundaries, *group));
    Json o = Json::object();
    o["cells"] = report_cells_to_json(cells);
    o["boundaries"] = numbers_to_json(p.boundaries);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectsList&) const {
    auto projects = TRY(with_store(
        [](activity::ActivityStore& s) { return or_failed(projects::list_projects(s.connection)); }));
    Json o = Json::object();
    o["projects"] = projects_to_json(projects);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectShow& p) const {
    const std::string id = TRY(resolve_project(state(), p.project));
    auto project =
        TRY(with_store([&](activity::ActivityStore& s) -> Resolved<std::optional<projects::Project>> {
          auto projects = TRY(or_failed(projects::list_projects(s.connection)));
          for (auto& project : projects)
            if (project.id == id) return std::move(project);
          return std::nullopt;
        }));
    // Deleted between resolution and now.
    if (!project)
      return std::unexpected(ApiError::not_found(fmt::format("no project matches \"{}\"", p.project)));
    auto stats = TRY(load_project_stats(state(), p.range_start, p.range_end, p.month_start));
    auto mine = find_project_stats(stats, id);
    auto rules = TRY(load_project_rules(state(), id));
    Json o = Json::object();
    o["project"] = project_to_json(*project);
    o["stats"] = mine ? project_stats_to_json(*mine) : Json(nullptr);
    o["rules"] = project_rules_to_json(rules);
    return with_names(std::move(o));
  }

  Reply operator()(const op::ProjectCreate& p) const {
    projects::NewProject project = p.project;
    project.client_id = TRY(resolve_optional_client(state(), project.client_id));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return project_to_json(TRY(or_failed(projects::create_project(s.connection, project, now))));
    });
  }

  Reply operator()(const op::ProjectEdit& p) const {
    const std::string id = TRY(resolve_project(state(), p.project));
    projects::UpdateProject patch = p.patch;
    // Only a client given as text is a reference; left out keeps, null clears.
    if (patch.client_id && *patch.client_id)
      *patch.client_id = TRY(resolve_client(state(), **patch.client_id));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return project_to_json(TRY(or_failed(projects::update_project(s.connection, id, patch, now))));
    });
  }

  Reply operator()(const op::ProjectDelete& p) const {
    const std::string id = TRY(resolve_project(state(), p.project));
    TRY(with_store([&](activity::ActivityStore& s) {
      return or_failed(activity::history::delete_with_undo(s, {}, std::nullopt, id, now));
    }));
    Json o = Json::object();
    o["id"] = id;
    return o;
  }

  Reply operator()(const op::ClientsList&) const {
    return with_store([](activity::ActivityStore& s) -> Reply {
      return clients_to_json(TRY(or_failed(projects::list_clients(s.connection))));
    });
  }

  Reply operator()(const op::ClientShow& p) const {
    const std::string id = TRY(resolve_client(state(), p.client));
    Json o = Json::object();
    TRY(with_store([&](activity::ActivityStore& s) -> Resolved<void> {
      auto clients = TRY(or_failed(projects::list_clients(s.connection)));
      auto found = std::find_if(clients.begin(), clients.end(), [&](const auto& c) { return c.id == id; });
      // A client deleted since it was resolved shows as null.
      o["client"] = found == clients.end() ? Json(nullptr) : client_to_json(*found);
      auto projects = TRY(or_failed(projects::list_projects(s.connection)));
      std::erase_if(projects, [&](const projects::Project& project) { return project.client_id != id; });
      o["projects"] = projects_to_json(projects);
      return {};
    }));
    return with_names(std::move(o));
  }

  Reply operator()(const op::ClientCreate& p) const {
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return client_to_json(TRY(or_failed(projects::create_client(s.connection, p.client, now))));
    });
  }

  Reply operator()(const op::ClientEdit& p) const {
    const std::string id = TRY(resolve_client(state(), p.client));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return client_to_json(TRY(or_failed(projects::update_client(s.connection, id, p.patch, now))));
    });
  }

  Reply operator()(const op::ClientDelete& p) const {
    const std::string id = TRY(resolve_client(state(), p.client));
    TRY(with_store([&](activity::ActivityStore& s) {
      return or_failed(projects::delete_client(s.connection, id, now));
    }));
    Json o = Json::object();
    o["id"] = id;
    return o;
  }

  Reply operator()(const op::CategoriesList&) const {
    return with_store([](activity::ActivityStore& s) -> Reply {
      return categories_to_json(TRY(or_failed(projects::list_categories(s.connection))));
    });
  }

  Reply operator()(const op::CategoryCreate& p) const {
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return category_to_json(TRY(or_failed(projects::create_category(s.connection, p.category, now))));
    });
  }

  Reply operator()(const op::CategoryEdit& p) const {
    const std::string id = TRY(resolve_category(state(), p.category));
    return with_store([&](activity::ActivityStore& s) -> Reply {
      return category_to_json(TRY(or_failed(projects::update_category(s.connection, id, p.patch, now))));
    });
  }

  Reply operator()(const op::CategoryDelete& p) const {
    const std::string id = TRY(resolve_category(state(), p.category));
    TRY(with_store([&](activity::ActivityStore& s) {
      return or_failed(activity::history::delete_with_undo(s, {}, id, std::nullopt, now));
    }));
    Json o = Json::object();
    o["id"] = id;
    return o;
  }

  Reply operator()(const op::SettingsGet&) const { return settings::Settings::to_value(state().settings()); }

  Reply operator()(const op::SettingsSet& p) const {
    settings::Settings previous;
    settings::Settings next;
    {
      auto file = TRY(lock(state().settings_file));
      previous = file->current();
      auto changed = file->set_key(p.key, p.value);
      // Any refusal, a failed write included, leaves the settings as they were.
      if (!changed) return std::unexpected(ApiError::invalid_argument(std::move(changed).error()));
      next = std::move(*changed);
    }
    if (context.host) context.host->settings_changed(previous, next);
    return settings::Settings::to_value(next);
  }

  Reply operator()(const op::Paths&) const {
    return json::sorted(settings::resolve_paths(std::string(context.data_dir)).to_value());
  }
};

}  // namespace

std::expected<json::SortedValue, ApiError> dispatch(const RpcContext& context, const Operation& operation) {
  const Run run{context, activity::now_ms()};
  return std::visit(run, operation);
}

Response handle_request(AppState& state, RpcHost* host, std::string_view data_dir, Request request) {
  if (request.protocol_version != kProtocolVersion)
    return Response::failure(ApiError::protocol_mismatch(request.protocol_version));
  const RpcContext context{state, data_dir, host};
  auto data = dispatch(context, request.operation);
  if (!data) return Response::failure(std::move(data).error());
  if (host) host->after_request(state, request);
  return Response::success(std::move(*data));
}

}  // namespace rpc
