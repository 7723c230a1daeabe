// References as people type them, turned into record ids: a timer, project,
// client or category by its id, its name or the start of its name; a time
// entry by its id or a unique tail of at least 4 hexadecimal characters; and
// the references inside filters and patches. Each resolver takes one lock of
// AppState for its lookup and releases it before it answers; the caller holds
// none. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_filter.h"
#include "activity/history/entry_payloads.h"
#include "services/error.h"

class AppState;

namespace services {

Result<std::string> resolve_timer(AppState& state, std::string_view reference);
Result<std::string> resolve_project(AppState& state, std::string_view reference);
Result<std::string> resolve_client(AppState& state, std::string_view reference);
Result<std::string> resolve_category(AppState& state, std::string_view reference);

// An absent reference stays absent without any lookup.
Result<std::optional<std::string>> resolve_optional_project(AppState& state,
                                                            const std::optional<std::string>& reference);
Result<std::optional<std::string>> resolve_optional_client(AppState& state,
                                                           const std::optional<std::string>& reference);
Result<std::optional<std::string>> resolve_optional_category(AppState& state,
                                                             const std::optional<std::string>& reference);

Result<std::string> resolve_entry(AppState& state, std::string_view reference);
// In order, each identifier once (at its first place); an empty list is
// refused with "name at least one entry". Whole ids are looked up by key and
// all tails together in one pass over the live ids, so a long list costs
// about as much as one reference.
Result<std::vector<std::string>> resolve_entries(AppState& state, const std::vector<std::string>& references);

// The category, project and client references resolved ("none" kept), then
// the range checked: startMs must be below endMs.
Result<activity::EntryFilter> resolve_filter(AppState& state, activity::EntryFilter filter);
// Category and project resolved ("" and "none" clear), then the times checked
// when both are given.
Result<activity::UpdateTimeEntry> resolve_entry_patch(AppState& state, activity::UpdateTimeEntry patch);

}  // namespace services
