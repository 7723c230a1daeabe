// What one request of the local command protocol asks for: one of 45 kinds,
// each a record of its payload. hourlark decodes it from the socket (strictly:
// an unknown kind, or an unknown, repeated, missing or mistyped member refuses
// the whole request); kelo builds it in-process or writes it as JSON. Plain
// values and pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "activity/entry_filter.h"
#include "activity/history/entry_payloads.h"
#include "projects/catalog.h"
#include "util/json_decode.h"
#include "util/json_reader.h"

namespace rpc {

// The payload records, one per kind, in the protocol's declaration order. A
// record's name is its kind with a capital first letter; the nine kinds
// without payload are empty records.
namespace op {

struct Hello {};
struct Status {
  std::uint64_t day_start = 0;  // first instant of the day to summarise
};
struct AppOpen {
  bool review = false;
};
struct AppQuit {};
struct TrackSet {
  bool enabled = false;
};
struct TrackIdle {
  std::uint64_t minutes = 0;  // checked by the dispatcher: 1 to 1440
};
struct FocusStart {
  std::optional<std::string> label;  // the protocol's only optional member
};
struct FocusStop {};
struct TimersList {};
struct TimerCreate {
  std::string label;
};
struct TimerStart {
  std::string timer;  // a timer reference: id or label
};
struct TimerPause {
  std::string timer;
};
struct TimerReset {
  std::string timer;
};
struct TimerRename {
  std::string timer;
  std::string label;
};
struct TimerDelete {
  std::string timer;
};
struct EntriesList {
  activity::EntryFilter filter;
  std::uint32_t limit = 0;
};
struct EntryShow {
  std::string entry;  // an entry reference: id or a tail of it
};
struct EntryCreate {
  activity::NewTimeEntry entry;
};
struct EntriesEdit {
  std::vector<std::string> entries;
  activity::UpdateTimeEntry patch;
};
struct EntriesApprove {
  std::vector<std::string> entries;
};
struct EntriesUnapprove {
  std::vector<std::string> entries;
};
struct EntryReject {
  std::string entry;
};
struct EntrySplit {
  std::string entry;
  std::uint64_t at = 0;
};
struct EntryMerge {
  std::string entry;
  std::string other;
};
struct EntriesDelete {
  std::vector<std::string> entries;
};
struct EntriesRebuild {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};
struct EntriesExport {
  activity::EntryFilter filter;
  std::string format;  // "csv" or "json", checked by the dispatcher
};
struct Report {
  activity::EntryFilter filter;
  std::vector<std::uint64_t> boundaries;
  std::string group_by;
};
struct ProjectsList {};
struct ProjectShow {
  std::string project;
  std::uint64_t range_start = 0;
  std::uint64_t range_end = 0;
  std::uint64_t month_start = 0;
};
struct ProjectCreate {
  projects::NewProject project;
};
struct ProjectEdit {
  std::string project;
  projects::UpdateProject patch;
};
struct ProjectDelete {
  std::string project;
};
struct ClientsList {};
struct ClientShow {
  std::string client;
};
struct ClientCreate {
  projects::NewClient client;
};
struct ClientEdit {
  std::string client;
  projects::UpdateClient patch;
};
struct ClientDelete {
  std::string client;
};
struct CategoriesList {};
struct CategoryCreate {
  projects::NewCategory category;
};
struct CategoryEdit {
  std::string category;
  projects::UpdateCategory patch;
};
struct CategoryDelete {
  std::string category;
};
struct SettingsGet {};
struct SettingsSet {
  std::string key;  // dotted key path, e.g. "breaks.workMinutes"
  json::Value value;
};
struct Paths {};

}  // namespace op

// The variant's index is the kind's index in the protocol (0 hello .. 44
// paths); other code names groups of kinds by it.
using Operation =
    std::variant<op::Hello, op::Status, op::AppOpen, op::AppQuit, op::TrackSet, op::TrackIdle, op::FocusStart,
                 op::FocusStop, op::TimersList, op::TimerCreate, op::TimerStart, op::TimerPause,
                 op::TimerReset, op::TimerRename, op::TimerDelete, op::EntriesList, op::EntryShow,
                 op::EntryCreate, op::EntriesEdit, op::EntriesApprove, op::EntriesUnapprove, op::EntryReject,
                 op::EntrySplit, op::EntryMerge, op::EntriesDelete, op::EntriesRebuild, op::EntriesExport,
                 op::Report, op::ProjectsList, op::ProjectShow, op::ProjectCreate, op::ProjectEdit,
                 op::ProjectDelete, op::ClientsList, op::ClientShow, op::ClientCreate, op::ClientEdit,
                 op::ClientDelete, op::CategoriesList, op::CategoryCreate, op::CategoryEdit,
                 op::CategoryDelete, op::SettingsGet, op::SettingsSet, op::Paths>;

inline constexpr std::size_t kOperationKinds = std::variant_size_v<Operation>;

// The index of a payload record's kind: index_of<op::EntryCreate>() is 17.
template <class T, std::size_t I = 0>
constexpr std::size_t index_of() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Operation>, T>) {
    return I;
  } else {
    return index_of<T, I + 1>();
  }
}

// The kinds' wire names ("hello", "timerRename", ...), by index.
extern const std::array<std::string_view, kOperationKinds> kKindNames;

inline std::string_view kind_name(const Operation& op) { return kKindNames[op.index()]; }
// The index of a wire name; none for anything else (names are case-sensitive).
std::optional<std::size_t> kind_index(std::string_view name);

// appOpen, appQuit, focusStart and focusStop: only the running desktop
// program can carry them out.
bool needs_running_app(const Operation& op);

// Decodes the value of a request's "operation": an object whose "kind" names
// one of the 45 kinds, beside exactly that kind's payload members. The
// failure text names the first fault; the socket never reports it.
json::Result<Operation> decode_operation(const json::Value& v);

// The operation as kelo writes it: "kind" first, then the payload members in
// the protocol's order; records with all their keys (null where the command
// gives no value), except that the project and client patches leave out the
// clearable fields they do not touch.
json::Value operation_to_json(const Operation& op);

}  // namespace rpc
