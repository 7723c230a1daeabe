/*
 * Decodes entry patches and manual entries from parsed JSON into plain structs. Each from_value
 * binds the names in kKeys to the members of a fresh struct and lets the record reader do the
 * checking, so a bad input gives the reader's error text and not a half-filled struct. The
 * commands functions just forward to these readers.
 */
#include "activity/history/entry_payloads.h"

#include <algorithm>

#include "util/try.h"

namespace activity {

namespace {

// Compares exactly, letter case included: StartedAt is not found among keys that hold startedAt.
template <std::size_t N>
std::optional<std::size_t> position_of(const std::array<std::string_view, N>& keys, std::string_view key) {
  auto it = std::find(keys.begin(), keys.end(), key);
  if (it == keys.end()) return std::nullopt;
  return static_cast<std::size_t>(it - keys.begin());
}

}  // namespace

std::optional<std::size_t> UpdateTimeEntry::lookup_field(std::string_view key) {
  return position_of(kKeys, key);
}

json::Result<UpdateTimeEntry> UpdateTimeEntry::from_value(const json::Value& v) {
  UpdateTimeEntry p;
  // The call order is also the position order when the input is an array, so it must stay in step
  // with kKeys; swapping two calls would swap their values.
  TRY(json::Record("struct UpdateTimeEntry")
          .optional(kKeys[0], p.description)
          .optional(kKeys[1], p.category_id)
          .optional(kKeys[2], p.project_id)
          .optional(kKeys[3], p.started_at)
          .optional(kKeys[4], p.ended_at)
          .optional(kKeys[5], p.status)
          .optional(kKeys[6], p.billable)
          .read(v));
  return p;
}

std::optional<std::size_t> NewTimeEntry::lookup_field(std::string_view key) {
  return position_of(kKeys, key);
}

json::Result<NewTimeEntry> NewTimeEntry::from_value(const json::Value& v) {
  NewTimeEntry e;
  // A null is accepted by the optional members but refused by the required ones and by review,
  // which may only be left out.
  TRY(json::Record("struct NewTimeEntry")
          .required(kKeys[0], e.started_at)
          .required(kKeys[1], e.ended_at)
          .required(kKeys[2], e.description)
          .optional(kKeys[3], e.category_id)
          .optional(kKeys[4], e.project_id)
          .optional(kKeys[5], e.billable)
          .defaulted(kKeys[6], e.review)
          .read(v));
  return e;
}

}  // namespace activity

namespace commands {

json::Result<activity::UpdateTimeEntry> decode_update_time_entry(const json::Value& v) {
  return activity::UpdateTimeEntry::from_value(v);
}

json::Result<activity::NewTimeEntry> decode_new_time_entry(const json::Value& v) {
  return activity::NewTimeEntry::from_value(v);
}

json::Result<activity::EntryFilter> decode_entry_filter(const json::Value& v) {
  return activity::EntryFilter::from_value(v);
}

}  // namespace commands
