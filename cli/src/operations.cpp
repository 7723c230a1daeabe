/*
 * Builds the JSON object of each request kelo can send and writes it out as text. The functions in
 * op start an Obj with the kind, add the payload keys in wire order and move the result into an
 * Operation. Payloads with many fields are built first as an Obj without a kind and then added
 * under one key. How an absent field reads on the wire depends on the add overload that its type
 * selects, so changing a field's type in the header also changes the request.
 */
#include "operations.h"

namespace kelo {

namespace {

// An object whose members keep the order in which they are added.
class Obj {
 public:
  // The kind is written by the constructor, so it precedes every key added later. The assignment
  // also turns the still empty v_ into an object.
  explicit Obj(std::string_view kind) { v_["kind"] = std::string(kind); }
  // For nested payloads, which have no kind of their own; starting from object() keeps the value
  // an object even before a key is added.
  Obj() : v_(json::Value::object()) {}

  // Takes plain values and finished JSON, such as a nested payload or a list. Returning the
  // builder lets the calls be chained, and their order is the order of the keys.
  Obj& add(const char* key, json::Value value) {
    v_[key] = std::move(value);
    return *this;
  }
  // An absent value is written as null and the key stays: focus_start without a label gives
  // "label":null. An optional argument prefers this overload to the plain one above.
  template <class T>
  Obj& add(const char* key, const std::optional<T>& value) {
    v_[key] = value ? json::Value(*value) : json::Value(nullptr);
    return *this;
  }
  // Keep matches neither test below and leaves the key out altogether. Here null therefore means
  // that the field is to be cleared, whereas from the optional overload it means that no value was
  // given.
  template <class T>
  Obj& add(const char* key, const Change<T>& change) {
    if (change.kind == Change<T>::Kind::Clear) v_[key] = nullptr;
    if (change.kind == Change<T>::Kind::Set) v_[key] = change.value;
    return *this;
  }
  // Moves the object out, so this or op() must be the last call on a builder.
  json::Value done() { return std::move(v_); }
  Operation op() { return Operation{std::move(v_)}; }

 private:
  json::Value v_;
};

// Starting from array() makes an empty list go out as [] and not as null. Order and duplicates are
// kept as given.
json::Value texts(const std::vector<std::string>& list) {
  json::Value a = json::Value::array();
  for (const auto& s : list) a.push_back(s);
  return a;
}

// For operations without a payload: bare("hello") gives {"kind":"hello"}.
Operation bare(std::string_view kind) { return Obj(kind).op(); }

// For operations with a single text field: timer_start("t1") gives
// {"kind":"timerStart","timer":"t1"}.
Operation with_text(std::string_view kind, const char* key, const std::string& value) {
  return Obj(kind).add(key, value).op();
}

}  // namespace

// The view points into object, so it is valid only while this Operation lives and its kind is
// unchanged. A missing kind, or one that is not a string, gives an empty view.
std::string_view Operation::kind() const {
  auto it = object.find("kind");
  if (it == object.end() || !it->is_string()) return {};
  // get_ref yields the stored string itself; a copy would be gone on return and leave the view
  // dangling.
  return it->get_ref<const std::string&>();
}

namespace op {

Operation hello() { return bare("hello"); }
Operation status(std::uint64_t day_start) { return Obj("status").add("dayStart", day_start).op(); }
Operation app_open(bool review) { return Obj("appOpen").add("review", review).op(); }
Operation app_quit() { return bare("appQuit"); }
Operation track_set(bool enabled) { return Obj("trackSet").add("enabled", enabled).op(); }
Operation track_idle(std::uint64_t minutes) { return Obj("trackIdle").add("minutes", minutes).op(); }
Operation focus_start(const std::optional<std::string>& label) {
  return Obj("focusStart").add("label", label).op();
}
Operation focus_stop() { return bare("focusStop"); }
Operation timers_list() { return bare("timersList"); }
Operation timer_create(const std::string& label) { return with_text("timerCreate", "label", label); }
Operation timer_start(const std::string& timer) { return with_text("timerStart", "timer", timer); }
Operation timer_pause(const std::string& timer) { return with_text("timerPause", "timer", timer); }
Operation timer_reset(const std::string& timer) { return with_text("timerReset", "timer", timer); }
Operation timer_rename(const std::string& timer, const std::string& label) {
  return Obj("timerRename").add("timer", timer).add("label", label).op();
}
Operation timer_delete(const std::string& timer) { return with_text("timerDelete", "timer", timer); }

// The filter writes its own object. entries_export and report nest the same form under the same
// key, so a change to to_json() reaches all three.
Operation entries_list(const activity::EntryFilter& filter, std::uint32_t limit) {
  return Obj("entriesList").add("filter", filter.to_json()).add("limit", limit).op();
}
Operation entry_show(const std::string& entry) { return with_text("entryShow", "entry", entry); }

Operation entry_create(const NewEntry& e) {
  // The optional fields are category, project and billable; left unset they go out as null, so the
  // entry has all seven keys whatever the caller fills in.
  json::Value entry = Obj()
                          .add("startedAt", e.started_at)
                          .add("endedAt", e.ended_at)
                          .add("description", e.description)
                          .add("categoryId", e.category_id)
                          .add("projectId", e.project_id)
                          .add("billable", e.billable)
                          .add("review", e.review)
                          .done();
  return Obj("entryCreate").add("entry", std::move(entry)).op();
}

Operation entries_edit(const std::vector<std::string>& entries, const EntryPatch& p) {
  // Every field of this patch is a plain optional, so the ones not given are sent as null instead
  // of being left out. With only billable set to false, the other six keys are null and the last
  // reads "billable":false.
  json::Value patch = Obj()
                          .add("description", p.description)
                          .add("categoryId", p.category_id)
                          .add("projectId", p.project_id)
                          .add("startedAt", p.started_at)
                          .add("endedAt", p.ended_at)
                          .add("status", p.status)
                          .add("billable", p.billable)
                          .done();
  // One patch goes with the whole list of entries, so the same changes are sent for each of them.
  return Obj("entriesEdit").add("entries", texts(entries)).add("patch", std::move(patch)).op();
}

Operation entries_approve(const std::vector<std::string>& entries) {
  return Obj("entriesApprove").add("entries", texts(entries)).op();
}
Operation entries_unapprove(const std::vector<std::string>& entries) {
  return Obj("entriesUnapprove").add("entries", texts(entries)).op();
}
Operation entry_reject(const std::string& entry) { return with_text("entryReject", "entry", entry); }
Operation entry_split(const std::string& entry, std::uint64_t at) {
  return Obj("entrySplit").add("entry", entry).add("at", at).op();
}
// The two ids go under different keys, so swapping the arguments makes a different request.
Operation entry_merge(const std::string& entry, const std::string& other) {
  return Obj("entryMerge").add("entry", entry).add("other", other).op();
}
Operation entries_delete(const std::vector<std::string>& entries) {
  return Obj("entriesDelete").add("entries", texts(entries)).op();
}
// The bounds are passed on unchecked; from is not compared with to here.
Operation entries_rebuild(std::uint64_t from, std::uint64_t to) {
  return Obj("entriesRebuild").add("from", from).add("to", to).op();
}
Operation entries_export(const activity::EntryFilter& filter, std::string_view format) {
  return Obj("entriesExport").add("filter", filter.to_json()).add("format", std::string(format)).op();
}

Operation report(const activity::EntryFilter& filter, const std::vector<std::uint64_t>& boundaries,
                 std::string_view group_by) {
  // The boundaries go out as a flat array of numbers in the caller's order, neither sorted nor
  // checked. Being built from array(), it is [] when there are none.
  json::Value edges = json::Value::array();
  for (auto b : boundaries) edges.push_back(b);
  return Obj("report")
      .add("filter", filter.to_json())
      .add("boundaries", std::move(edges))
      .add("groupBy", std::string(group_by))
      .op();
}

Operation projects_list() { return bare("projectsList"); }

// Three numbers of the same type follow the project, so the compiler cannot catch a mixed-up
// order; the range and the month start are sent as separate keys.
Operation project_show(const std::string& project, std::uint64_t range_start, std::uint64_t range_end,
                       std::uint64_t month_start) {
  return Obj("projectShow")
      .add("project", project)
      .add("rangeStart", range_start)
      .add("rangeEnd", range_end)
      .add("monthStart", month_start)
      .op();
}

Operation project_create(const NewProject& p) {
  // Only name and color are plain strings here; the other ten fields are optional and are sent as
  // null when unset, so the object has twelve keys in any case.
  json::Value project = Obj()
                            .add("clientId", p.client_id)
                            .add("name", p.name)
                            .add("color", p.color)
                            .add("description", p.description)
                            .add("aiHints", p.ai_hints)
                            .add("status", p.status)
                            .add("dueDate", p.due_date)
                            .add("budgetKind", p.budget_kind)
                            .add("budgetValue", p.budget_value)
                            .add("budgetPeriod", p.budget_period)
                            .add("billableDefault", p.billable_default)
                            .add("hourlyRate", p.hourly_rate)
                            .done();
  return Obj("projectCreate").add("project", std::move(project)).op();
}

Operation project_edit(const std::string& project, const ProjectPatch& p) {
  // Both kinds of absence meet in this patch. A kept Change, such as clientId, leaves no key,
  // while an unset optional, such as name, is written as null. Clearing the client and giving
  // nothing else therefore yields "clientId":null beside null for name, color, status, budgetKind,
  // budgetPeriod and billableDefault, with no key for description or hourlyRate.
  json::Value patch = Obj()
                          .add("clientId", p.client_id)
                          .add("name", p.name)
                          .add("color", p.color)
                          .add("description", p.description)
                          .add("aiHints", p.ai_hints)
                          .add("status", p.status)
                          .add("dueDate", p.due_date)
                          .add("budgetKind", p.budget_kind)
                          .add("budgetValue", p.budget_value)
                          .add("budgetPeriod", p.budget_period)
                          .add("billableDefault", p.billable_default)
                          .add("hourlyRate", p.hourly_rate)
                          .done();
  // The id stays outside the patch, which holds only the fields to change.
  return Obj("projectEdit").add("project", project).add("patch", std::move(patch)).op();
}

Operation project_delete(const std::string& project) {
  return with_text("projectDelete", "project", project);
}
Operation clients_list() { return bare("clientsList"); }
Operation client_show(const std::string& client) { return with_text("clientShow", "client", client); }

Operation client_create(const NewClient& c) {
  // A new client needs only its name; the five other fields go out as null when unset.
  json::Value client = Obj()
                           .add("name", c.name)
                           .add("email", c.email)
                           .add("address", c.address)
                           .add("defaultRate", c.default_rate)
                           .add("currency", c.currency)
                           .add("notes", c.notes)
                           .done();
  return Obj("clientCreate").add("client", std::move(client)).op();
}

Operation client_edit(const std::string& client, const ClientPatch& c) {
  // Name and archived are optionals and are written even when unset. The five fields between them
  // are Changes and appear only when cleared or set, so an untouched patch still holds "name":null
  // and "archived":null.
  json::Value patch = Obj()
                          .add("name", c.name)
                          .add("email", c.email)
                          .add("address", c.address)
                          .add("defaultRate", c.default_rate)
                          .add("currency", c.currency)
                          .add("notes", c.notes)
                          .add("archived", c.archived)
                          .done();
  return Obj("clientEdit").add("client", client).add("patch", std::move(patch)).op();
}

Operation client_delete(const std::string& client) { return with_text("clientDelete", "client", client); }
Operation categories_list() { return bare("categoriesList"); }

Operation category_create(const NewCategory& c) {
  // The keys end with sort, and archived is not among them: that field exists only in the patch of
  // an existing category.
  json::Value category = Obj()
                             .add("name", c.name)
                             .add("color", c.color)
                             .add("description", c.description)
                             .add("aiPrompt", c.ai_prompt)
                             .add("billableDefault", c.billable_default)
                             .add("countsAsWork", c.counts_as_work)
                             .add("sort", c.sort)
                             .done();
  return Obj("categoryCreate").add("category", std::move(category)).op();
}

Operation category_edit(const std::string& category, const CategoryPatch& c) {
  // No field here is a Change, so the patch has all eight keys each time, and null is what a field
  // not given looks like.
  json::Value patch = Obj()
                          .add("name", c.name)
                          .add("color", c.color)
                          .add("description", c.description)
                          .add("aiPrompt", c.ai_prompt)
                          .add("billableDefault", c.billable_default)
                          .add("countsAsWork", c.counts_as_work)
                          .add("archived", c.archived)
                          .add("sort", c.sort)
                          .done();
  return Obj("categoryEdit").add("category", category).add("patch", std::move(patch)).op();
}

Operation category_delete(const std::string& category) {
  return with_text("categoryDelete", "category", category);
}
Operation settings_get() { return bare("settingsGet"); }
// The value may be of any JSON type and is nested unchanged, so a number stays a number and a text
// stays a text.
Operation settings_set(const std::string& key, const json::Value& value) {
  return Obj("settingsSet").add("key", key).add("value", value).op();
}
Operation paths() { return bare("paths"); }

}  // namespace op

// Compares with the kind strings written by the op functions above, so renaming one there must be
// repeated here. An operation without a readable kind has an empty one and gives false.
bool needs_running_app(const Operation& operation) {
  const auto k = operation.kind();
  return k == "appOpen" || k == "appQuit" || k == "focusStart" || k == "focusStop";
}

// The operation is copied into the request and stays usable afterwards. For hello() the result is
// {"protocolVersion":2,"operation":{"kind":"hello"}}.
std::string write_request(const Operation& operation) {
  json::Value request = json::Value::object();
  request["protocolVersion"] = kProtocolVersion;
  request["operation"] = operation.object;
  return json::dump(request);
}

}  // namespace kelo
