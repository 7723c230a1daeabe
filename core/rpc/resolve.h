// Reference resolution for the local command protocol: a timer, project,
// client or category named by its id, its name or the start of its name; a
// time entry by its id or a unique tail of at least 4 hexadecimal characters;
// and the references inside the payload records. Each resolver reads the
// current list under its own lock of AppState and releases it before it
// answers; the caller holds none. Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_filter.h"
#include "activity/history/entry_payloads.h"
#include "projects/catalog.h"
#include "rpc/protocol.h"

class AppState;

namespace rpc {

template <class T>
using Resolved = std::expected<T, ApiError>;

Resolved<std::string> resolve_timer(AppState& state, std::string_view reference);
Resolved<std::string> resolve_project(AppState& state, std::string_view reference);
Resolved<std::string> resolve_client(AppState& state, std::string_view reference);
Resolved<std::string> resolve_category(AppState& state, std::string_view reference);

// An absent reference stays absent without any lookup.
Resolved<std::optional<std::string>> resolve_optional_project(AppState& state,
                                                              const std::optional<std::string>& reference);
Resolved<std::optional<std::string>> resolve_optional_client(AppState& state,
                                                             const std::optional<std::string>& reference);
Resolved<std::optional<std::string>> resolve_optional_category(AppState& state,
                                                               const std::optional<std::string>& reference);

Resolved<std::string> resolve_entry(AppState& state, std::string_view reference);
// In order, each identifier once (at its first place); an empty list is
// refused with "name at least one entry".
Resolved<std::vector<std::string>> resolve_entries(AppState& state,
                                                   const std::vector<std::string>& references);

// The category, project and client references resolved ("none" kept), then
// the range checked: startMs must be below endMs.
Resolved<activity::EntryFilter> resolve_filter(AppState& state, activity::EntryFilter filter);
// Category and project resolved ("" and "none" clear), then the times checked
// when both are given.
Resolved<activity::UpdateTimeEntry> resolve_entry_patch(AppState& state, activity::UpdateTimeEntry patch);

// The start of the local day holding `now_ms`: its midnight, or its first
// existing instant when a clock change skipped midnight; 0 before the epoch.
std::uint64_t local_day_start(std::int64_t now_ms);

}  // namespace rpc
