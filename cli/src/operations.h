// The operations kelo sends, each built as the exact JSON object that goes on
// the wire: "kind" first, then the payload keys in their fixed order, every
// key always written unless a patch leaves the field unchanged. The request
// writer wraps one operation with the protocol version. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/entry_filter.h"
#include "util/json_reader.h"

namespace kelo {

// write_request puts this number into each request, outside the operation object.
inline constexpr std::uint32_t kProtocolVersion = 2;

// Holds the finished JSON and nothing else, so what is sent is exactly what the op function built.
struct Operation {
  json::Value object;  // {"kind": ..., payload ...}
  // Returns a view into object, not a copy: keep the Operation alive while using it, and do not
  // call this on a temporary whose result is stored. Empty when there is no text under "kind".
  std::string_view kind() const;
};

// A field of a project or client patch: left out, cleared (null) or set.
template <class T>
struct Change {
  // Keep comes first and is the default, so a patch field that nobody touches stays out of the
  // request.
  enum class Kind { Keep, Clear, Set };
  Kind kind = Kind::Keep;
  // Has a meaning only with Set; for Keep and Clear it is a default-constructed T and is not
  // written.
  T value{};

  static Change keep() { return {}; }
  // Clear is a state of its own, because a default value such as 0 or an empty text is something a
  // caller may want to set.
  static Change clear() { return {Kind::Clear, T{}}; }
  static Change set(T v) { return {Kind::Set, std::move(v)}; }
  // Set when given, kept otherwise.
  static Change from(const std::optional<T>& v) { return v ? set(*v) : keep(); }
};

// The times, the description and review are sent as they stand, so the zero defaults go out as 0
// if a caller forgets them. The optional fields become null when unset.
struct NewEntry {
  std::uint64_t started_at = 0;
  std::uint64_t ended_at = 0;
  std::string description;
  std::optional<std::string> category_id, project_id;
  std::optional<bool> billable;
  bool review = false;
};

// With plain optionals there are two states for a field, not three: unset goes out as null, and
// there is no separate way to ask for clearing.
struct EntryPatch {
  std::optional<std::string> description, category_id, project_id;
  std::optional<std::uint64_t> started_at, ended_at;
  std::optional<std::string> status;
  std::optional<bool> billable;
};

// Client, description, rate and the other optionals are sent as null when unset; name and color
// are sent even when empty.
struct NewProject {
  std::optional<std::string> client_id;
  std::string name;
  std::string color;
  std::optional<std::string> description, ai_hints, status;
  std::optional<std::uint64_t> due_date;
  std::optional<std::string> budget_kind;
  std::optional<double> budget_value;
  std::optional<std::string> budget_period;
  std::optional<bool> billable_default;
  std::optional<double> hourly_rate;
};

// The Change fields can be emptied again, while the optional ones can only be given or not. The
// choice of type also decides the wire form: a kept Change leaves its key out, an unset optional
// is written as null.
struct ProjectPatch {
  Change<std::string> client_id;
  std::optional<std::string> name, color;
  Change<std::string> description, ai_hints;
  std::optional<std::string> status;
  Change<std::uint64_t> due_date;
  std::optional<std::string> budget_kind;
  Change<double> budget_value;
  std::optional<std::string> budget_period;
  std::optional<bool> billable_default;
  Change<double> hourly_rate;
};

struct NewClient {
  std::string name;
  std::optional<std::string> email, address;
  std::optional<double> default_rate;
  std::optional<std::string> currency, notes;
};

// Uses the same split as ProjectPatch: the contact, rate, currency and notes fields can be
// cleared, whereas name and archived cannot.
struct ClientPatch {
  std::optional<std::string> name;
  Change<std::string> email, address;
  Change<double> default_rate;
  Change<std::string> currency, notes;
  std::optional<bool> archived;
};

struct NewCategory {
  std::string name;
  std::string color;
  std::optional<std::string> description, ai_prompt;
  std::optional<bool> billable_default, counts_as_work;
  std::optional<std::int64_t> sort;
};

// Unlike the client and project patches this one has no Change field, so each key is written and a
// field not given is null.
struct CategoryPatch {
  std::optional<std::string> name, color, description, ai_prompt;
  std::optional<bool> billable_default, counts_as_work, archived;
  std::optional<std::int64_t> sort;
};

namespace op {

// These functions only build the request; they send nothing and do not check ids, ranges or texts.
// Arguments are copied into the JSON, so they need not outlive the call.
Operation hello();
Operation status(std::uint64_t day_start);
Operation app_open(bool review);
Operation app_quit();
Operation track_set(bool enabled);
Operation track_idle(std::uint64_t minutes);
Operation focus_start(const std::optional<std::string>& label);
Operation focus_stop();
Operation timers_list();
Operation timer_create(const std::string& label);
Operation timer_start(const std::string& timer);
Operation timer_pause(const std::string& timer);
Operation timer_reset(const std::string& timer);
Operation timer_rename(const std::string& timer, const std::string& label);
Operation timer_delete(const std::string& timer);
Operation entries_list(const activity::EntryFilter& filter, std::uint32_t limit);
Operation entry_show(const std::string& entry);
Operation entry_create(const NewEntry& entry);
Operation entries_edit(const std::vector<std::string>& entries, const EntryPatch& patch);
Operation entries_approve(const std::vector<std::string>& entries);
Operation entries_unapprove(const std::vector<std::string>& entries);
Operation entry_reject(const std::string& entry);
Operation entry_split(const std::string& entry, std::uint64_t at);
Operation entry_merge(const std::string& entry, const std::string& other);
Operation entries_delete(const std::vector<std::string>& entries);
Operation entries_rebuild(std::uint64_t from, std::uint64_t to);
Operation entries_export(const activity::EntryFilter& filter, std::string_view format);
// boundaries are sent in the order given, so the caller has to put them in the order it wants.
Operation report(const activity::EntryFilter& filter, const std::vector<std::uint64_t>& boundaries,
                 std::string_view group_by);
Operation projects_list();
Operation project_show(const std::string& project, std::uint64_t range_start, std::uint64_t range_end,
                       std::uint64_t month_start);
Operation project_create(const NewProject& project);
Operation project_edit(const std::string& project, const ProjectPatch& patch);
Operation project_delete(const std::string& project);
Operation clients_list();
Operation client_show(const std::string& client);
Operation client_create(const NewClient& client);
Operation client_edit(const std::string& client, const ClientPatch& patch);
Operation client_delete(const std::string& client);
Operation categories_list();
Operation category_create(const NewCategory& category);
Operation category_edit(const std::string& category, const CategoryPatch& patch);
Operation category_delete(const std::string& category);
Operation settings_get();
Operation settings_set(const std::string& key, const json::Value& value);
Operation paths();

}  // namespace op

// appOpen, appQuit, focusStart and focusStop: only the running program can.
bool needs_running_app(const Operation& operation);

// {"protocolVersion":2,"operation":{...}}, compact.
std::string write_request(const Operation& operation);

}  // namespace kelo
