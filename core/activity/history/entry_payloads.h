// The time-entry payloads that callers send in: the patch of one or more
// entries (UpdateTimeEntry), a manual entry (NewTimeEntry), and the entry
// filter's reader. One decoder per record, shared by the web interface's
// commands and the local command socket, with the reader's failure texts
// ("duplicate field `description`", "invalid length 5, expected struct
// NewTimeEntry with 7 elements"). Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "activity/entry_filter.h"
#include "util/json_decode.h"

namespace activity {

// A patch: every field optional, an absent field (or null) leaves the stored
// value alone. An empty category or project text clears that link.
struct UpdateTimeEntry {
  std::optional<std::string> description{};
  std::optional<std::string> category_id{};
  std::optional<std::string> project_id{};
  std::optional<std::uint64_t> started_at{};
  std::optional<std::uint64_t> ended_at{};
  std::optional<std::string> status{};
  std::optional<bool> billable{};

  bool operator==(const UpdateTimeEntry&) const = default;

  // The keys in field (and array position) order.
  static constexpr std::array<std::string_view, 7> kKeys = {
      "description", "categoryId", "projectId", "startedAt", "endedAt", "status", "billable"};
  // The position of `key` among the seven keys; nothing for a key that is
  // ignored.
  static std::optional<std::size_t> lookup_field(std::string_view key);
  // An object (other keys ignored, a repeated key refused) or an array of
  // exactly seven values in key order, null for "not given".
  static json::Result<UpdateTimeEntry> from_value(const json::Value& v);
};

// An entry the user typed in.
struct NewTimeEntry {
  std::uint64_t started_at = 0;
  std::uint64_t ended_at = 0;
  std::string description;
  std::optional<std::string> category_id{};
  std::optional<std::string> project_id{};
  std::optional<bool> billable{};  // absent means no
  bool review = false;             // create it pending instead of approved

  bool operator==(const NewTimeEntry&) const = default;

  static constexpr std::array<std::string_view, 7> kKeys = {
      "startedAt", "endedAt", "description", "categoryId", "projectId", "billable", "review"};
  static std::optional<std::size_t> lookup_field(std::string_view key);
  // An object (startedAt, endedAt and description required; categoryId,
  // projectId and billable may be null; review may be left out but not null)
  // or an array of six or seven values in key order.
  static json::Result<NewTimeEntry> from_value(const json::Value& v);
};

}  // namespace activity

namespace commands {

json::Result<activity::UpdateTimeEntry> decode_update_time_entry(const json::Value& v);
json::Result<activity::NewTimeEntry> decode_new_time_entry(const json::Value& v);
json::Result<activity::EntryFilter> decode_entry_filter(const json::Value& v);

}  // namespace commands
