/*
 * Translates requests of the command protocol between JSON and the Operation variant, in both
 * directions. Decoding strips "kind" from the object, turns it into an index and jumps through a
 * table to the decoder for that index, which fills one payload record. Writing goes the other way:
 * the held alternative picks a write() overload, and that calls a to_json() overload where a
 * member is itself a record. The name table, the decoder table and the variant share one
 * numbering, so their order has to agree. Each kind's fields() and write() have to agree too, on
 * member names and on what null means. The shared tables are constant, and no call leaves state
 * behind for the next.
 */
#include "rpc/operation.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "projects/catalog_json.h"
#include "util/json_reader.h"
#include "util/try.h"

namespace rpc {

// Position is meaning here: entry 13, "timerRename", has to stand where op::TimerRename stands in
// the variant. Two swapped names would still compile, but requests would then be decoded into the
// wrong record and written under the wrong name. A new kind needs its name at the same place as
// its new alternative; with a name too few, the last slot would silently hold an empty view.
const std::array<std::string_view, kOperationKinds> kKindNames = {
    "hello",          "status",         "appOpen",
    "appQuit",        "trackSet",       "trackIdle",
    "focusStart",     "focusStop",      "timersList",
    "timerCreate",    "timerStart",     "timerPause",
    "timerReset",     "timerRename",    "timerDelete",
    "entriesList",    "entryShow",      "entryCreate",
    "entriesEdit",    "entriesApprove", "entriesUnapprove",
    "entryReject",    "entrySplit",     "entryMerge",
    "entriesDelete",  "entriesRebuild", "entriesExport",
    "report",         "projectsList",   "projectShow",
    "projectCreate",  "projectEdit",    "projectDelete",
    "clientsList",    "clientShow",     "clientCreate",
    "clientEdit",     "clientDelete",   "categoriesList",
    "categoryCreate", "categoryEdit",   "categoryDelete",
    "settingsGet",    "settingsSet",    "paths"};

// A linear search comparing exact bytes, so "TimerStart" and "timerstart" both give none while
// "timerStart" gives 10. The result can index kDecoders without a further range check.
std::optional<std::size_t> kind_index(std::string_view name) {
  auto it = std::find(kKindNames.begin(), kKindNames.end(), name);
  if (it == kKindNames.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kKindNames.begin());
}

// Looks only at which alternative is held, not at its payload. The list is kept by hand: a new
// kind that depends on the desktop program answers false until it is added here.
bool needs_running_app(const Operation& op) {
  return std::holds_alternative<op::AppOpen>(op) || std::holds_alternative<op::AppQuit>(op) ||
         std::holds_alternative<op::FocusStart>(op) || std::holds_alternative<op::FocusStop>(op);
}

namespace {

// ---- decoding -----------------------------------------------------------------

// Each kind's payload members, in the protocol's order. Every member is
// required except focusStart's label.
void fields(json::Record&, op::Hello&) {}
// The string is the member's name on the wire and must match the key that write() uses for the
// same record. The C++ field may be spelled differently, as dayStart and day_start show.
void fields(json::Record& r, op::Status& o) { r.required("dayStart", o.day_start); }
void fields(json::Record& r, op::AppOpen& o) { r.required("review", o.review); }
void fields(json::Record&, op::AppQuit&) {}
void fields(json::Record& r, op::TrackSet& o) { r.required("enabled", o.enabled); }
// Any unsigned 64-bit number passes, 0 and 100000 included; this layer checks the type and leaves
// the range to the dispatcher.
void fields(json::Record& r, op::TrackIdle& o) { r.required("minutes", o.minutes); }
// A missing label and a null one both leave the field empty, while "" is kept as a present, empty
// string. Repeating the member is still refused.
void fields(json::Record& r, op::FocusStart& o) { r.optional("label", o.label); }
void fields(json::Record&, op::FocusStop&) {}
void fields(json::Record&, op::TimersList&) {}
void fields(json::Record& r, op::TimerCreate& o) { r.required("label", o.label); }
void fields(json::Record& r, op::TimerStart& o) { r.required("timer", o.timer); }
void fields(json::Record& r, op::TimerPause& o) { r.required("timer", o.timer); }
void fields(json::Record& r, op::TimerReset& o) { r.required("timer", o.timer); }
void fields(json::Record& r, op::TimerRename& o) { r.required("timer", o.timer).required("label", o.label); }
void fields(json::Record& r, op::TimerDelete& o) { r.required("timer", o.timer); }
// The limit's C++ type sets its range: 4294967295 is accepted and 4294967296 refuses the request
// instead of wrapping to 0.
void fields(json::Record& r, op::EntriesList& o) {
  r.required("filter", o.filter).required("limit", o.limit);
}
void fields(json::Record& r, op::EntryShow& o) { r.required("entry", o.entry); }
// Here "entry" is a whole record, whereas entryShow, entryReject, entrySplit and entryMerge use
// the same name for a reference string. The target's type decides how the value is read. Unknown
// keys inside this record are ignored, though unknown keys beside it are refused.
void fields(json::Record& r, op::EntryCreate& o) { r.required("entry", o.entry); }
void fields(json::Record& r, op::EntriesEdit& o) {
  r.required("entries", o.entries).required("patch", o.patch);
}
void fields(json::Record& r, op::EntriesApprove& o) { r.required("entries", o.entries); }
void fields(json::Record& r, op::EntriesUnapprove& o) { r.required("entries", o.entries); }
void fields(json::Record& r, op::EntryReject& o) { r.required("entry", o.entry); }
void fields(json::Record& r, op::EntrySplit& o) { r.required("entry", o.entry).required("at", o.at); }
void fields(json::Record& r, op::EntryMerge& o) { r.required("entry", o.entry).required("other", o.other); }
void fields(json::Record& r, op::EntriesDelete& o) { r.required("entries", o.entries); }
void fields(json::Record& r, op::EntriesRebuild& o) { r.required("from", o.from).required("to", o.to); }
void fields(json::Record& r, op::EntriesExport& o) {
  r.required("filter", o.filter).required("format", o.format);
}
void fields(json::Record& r, op::Report& o) {
  r.required("filter", o.filter).required("boundaries", o.boundaries).required("groupBy", o.group_by);
}
void fields(json::Record&, op::ProjectsList&) {}
void fields(json::Record& r, op::ProjectShow& o) {
  r.required("project", o.project)
      .required("rangeStart", o.range_start)
      .required("rangeEnd", o.range_end)
      .required("monthStart", o.month_start);
}
void fields(json::Record& r, op::ProjectCreate& o) { r.required("project", o.project); }
// "project" is the reference to the project being edited; the new values travel separately in
// "patch". The client and category edits follow the same pattern.
void fields(json::Record& r, op::ProjectEdit& o) {
  r.required("project", o.project).required("patch", o.patch);
}
void fields(json::Record& r, op::ProjectDelete& o) { r.required("project", o.project); }
void fields(json::Record&, op::ClientsList&) {}
void fields(json::Record& r, op::ClientShow& o) { r.required("client", o.client); }
void fields(json::Record& r, op::ClientCreate& o) { r.required("client", o.client); }
void fields(json::Record& r, op::ClientEdit& o) { r.required("client", o.client).required("patch", o.patch); }
void fields(json::Record& r, op::ClientDelete& o) { r.required("client", o.client); }
void fields(json::Record&, op::CategoriesList&) {}
void fields(json::Record& r, op::CategoryCreate& o) { r.required("category", o.category); }
void fields(json::Record& r, op::CategoryEdit& o) {
  r.required("category", o.category).required("patch", o.patch);
}
void fields(json::Record& r, op::CategoryDelete& o) { r.required("category", o.category); }
void fields(json::Record&, op::SettingsGet&) {}
// The value is kept as raw JSON, so null is a legitimate value here and passes, while leaving the
// member out is refused.
void fields(json::Record& r, op::SettingsSet& o) { r.required("key", o.key).required("value", o.value); }
void fields(json::Record&, op::Paths&) {}

// Builds the phrase naming what was expected, for error texts: "timerStart" gives "struct variant
// Operation::TimerStart". The range test limits the change to ASCII a to z and is independent of
// the locale; the empty check has to come before name[0] is looked at.
std::string variant_expecting(std::string_view kind) {
  std::string name(kind);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return "struct variant Operation::" + name;
}

// Decodes the payload for the kind at index I, with the record type and the name both derived from
// that index. It expects "kind" to have been removed already, since it would count as an unknown
// member here.
template <std::size_t I>
json::Result<Operation> decode_kind(const json::Value& payload) {
  std::variant_alternative_t<I, Operation> out{};
  json::Record record(variant_expecting(kKindNames[I]));
  // Strictness applies to this outer record only; nested records such as a patch keep their own
  // key rules.
  record.deny_unknown_fields().objects_only();
  // Overload resolution on the type of out selects the member list, so a kind without a fields()
  // overload does not compile. The call only names the members and their targets, which is why it
  // must come before read().
  fields(record, out);
  // A failed read returns from here, so a partly filled record is never handed on.
  TRY(record.read(payload));
  return Operation(std::in_place_index<I>, std::move(out));
}

using KindDecoder = json::Result<Operation> (*)(const json::Value&);

// Instantiates decode_kind once per index, in ascending order, so that slot 13 holds the decoder
// for the alternative at 13. All instances share one signature, which lets a kind known only at
// run time be dispatched by plain indexing.
template <std::size_t... I>
constexpr std::array<KindDecoder, sizeof...(I)> make_decoders(std::index_sequence<I...>) {
  return {&decode_kind<I>...};
}

constexpr auto kDecoders = make_decoders(std::make_index_sequence<kOperationKinds>{});

// ---- writing ------------------------------------------------------------------

using json::or_null;

// A clearable patch field: left out when untouched, null when cleared.
template <class T>
void put_patch(json::Value& o, const char* key, const projects::Clearable<T>& v) {
  // The outer state tells whether the patch touches the field, the inner one whether there is a
  // value. An hourly rate of 90 writes "hourlyRate":90.0, a cleared rate writes null, and an
  // untouched rate adds no key at all.
  if (v) o[key] = or_null(*v);
}

json::Value to_json(const activity::NewTimeEntry& e) {
  json::Value o = json::Value::object();
  // Assignment order is output order, here and in the writers below, because the object keeps its
  // members as they were inserted. Reordering these lines changes the text sent.
  o["startedAt"] = e.started_at;
  o["endedAt"] = e.ended_at;
  o["description"] = e.description;
  o["categoryId"] = or_null(e.category_id);
  o["projectId"] = or_null(e.project_id);
  o["billable"] = or_null(e.billable);
  o["review"] = e.review;
  return o;
}

// No field here is clearable, so each key is always written and null stands for "not given". An
// empty string is a different thing: a category id of "" stays "" and does not become null.
json::Value to_json(const activity::UpdateTimeEntry& p) {
  json::Value o = json::Value::object();
  o["description"] = or_null(p.description);
  o["categoryId"] = or_null(p.category_id);
  o["projectId"] = or_null(p.project_id);
  o["startedAt"] = or_null(p.started_at);
  o["endedAt"] = or_null(p.ended_at);
  o["status"] = or_null(p.status);
  o["billable"] = or_null(p.billable);
  return o;
}

// A new project has nothing to clear, so or_null is enough for its optional fields, and all keys
// appear.
json::Value to_json(const projects::NewProject& p) {
  json::Value o = json::Value::object();
  o["clientId"] = or_null(p.client_id);
  o["name"] = p.name;
  o["color"] = p.color;
  o["description"] = or_null(p.description);
  o["aiHints"] = or_null(p.ai_hints);
  o["status"] = or_null(p.status);
  o["dueDate"] = or_null(p.due_date);
  o["budgetKind"] = or_null(p.budget_kind);
  o["budgetValue"] = or_null(p.budget_value);
  o["budgetPeriod"] = or_null(p.budget_period);
  o["billableDefault"] = or_null(p.billable_default);
  o["hourlyRate"] = or_null(p.hourly_rate);
  return o;
}

// Two helpers are mixed on purpose. Fields written with or_null use null for "unchanged"; those
// written with put_patch use null for "cleared" and absence for "unchanged". Writing null for an
// untouched due date, say, would ask for it to be cleared, so the helper must follow the field's
// type.
json::Value to_json(const projects::UpdateProject& p) {
  json::Value o = json::Value::object();
  put_patch(o, "clientId", p.client_id);
  o["name"] = or_null(p.name);
  o["color"] = or_null(p.color);
  put_patch(o, "description", p.description);
  put_patch(o, "aiHints", p.ai_hints);
  o["status"] = or_null(p.status);
  put_patch(o, "dueDate", p.due_date);
  o["budgetKind"] = or_null(p.budget_kind);
  put_patch(o, "budgetValue", p.budget_value);
  o["budgetPeriod"] = or_null(p.budget_period);
  o["billableDefault"] = or_null(p.billable_default);
  put_patch(o, "hourlyRate", p.hourly_rate);
  return o;
}

json::Value to_json(const projects::NewClient& c) {
  json::Value o = json::Value::object();
  o["name"] = c.name;
  o["email"] = or_null(c.email);
  o["address"] = or_null(c.address);
  o["defaultRate"] = or_null(c.default_rate);
  o["currency"] = or_null(c.currency);
  o["notes"] = or_null(c.notes);
  return o;
}

// The contact, rate, currency and notes fields can be cleared and are therefore left out when
// untouched; name and archived cannot, and show null instead.
json::Value to_json(const projects::UpdateClient& c) {
  json::Value o = json::Value::object();
  o["name"] = or_null(c.name);
  put_patch(o, "email", c.email);
  put_patch(o, "address", c.address);
  put_patch(o, "defaultRate", c.default_rate);
  put_patch(o, "currency", c.currency);
  put_patch(o, "notes", c.notes);
  o["archived"] = or_null(c.archived);
  return o;
}

json::Value to_json(const projects::NewCategory& c) {
  json::Value o = json::Value::object();
  o["name"] = c.name;
  o["color"] = c.color;
  o["description"] = or_null(c.description);
  o["aiPrompt"] = or_null(c.ai_prompt);
  o["billableDefault"] = or_null(c.billable_default);
  o["countsAsWork"] = or_null(c.counts_as_work);
  o["sort"] = or_null(c.sort);
  return o;
}

// Unlike in the project patch, a null description here means "unchanged", as category patches have
// no clearable fields.
json::Value to_json(const projects::UpdateCategory& c) {
  json::Value o = json::Value::object();
  o["name"] = or_null(c.name);
  o["color"] = or_null(c.color);
  o["description"] = or_null(c.description);
  o["aiPrompt"] = or_null(c.ai_prompt);
  o["billableDefault"] = or_null(c.billable_default);
  o["countsAsWork"] = or_null(c.counts_as_work);
  o["archived"] = or_null(c.archived);
  o["sort"] = or_null(c.sort);
  return o;
}

// Each kind's payload members, in the protocol's order.
void write(json::Value&, const op::Hello&) {}
void write(json::Value& o, const op::Status& p) { o["dayStart"] = p.day_start; }
void write(json::Value& o, const op::AppOpen& p) { o["review"] = p.review; }
void write(json::Value&, const op::AppQuit&) {}
void write(json::Value& o, const op::TrackSet& p) { o["enabled"] = p.enabled; }
void write(json::Value& o, const op::TrackIdle& p) { o["minutes"] = p.minutes; }
// An unset label is written as an explicit null, which the decoder reads the same way as a missing
// member.
void write(json::Value& o, const op::FocusStart& p) { o["label"] = or_null(p.label); }
void write(json::Value&, const op::FocusStop&) {}
void write(json::Value&, const op::TimersList&) {}
void write(json::Value& o, const op::TimerCreate& p) { o["label"] = p.label; }
void write(json::Value& o, const op::TimerStart& p) { o["timer"] = p.timer; }
void write(json::Value& o, const op::TimerPause& p) { o["timer"] = p.timer; }
void write(json::Value& o, const op::TimerReset& p) { o["timer"] = p.timer; }
void write(json::Value& o, const op::TimerRename& p) {
  o["timer"] = p.timer;
  o["label"] = p.label;
}
void write(json::Value& o, const op::TimerDelete& p) { o["timer"] = p.timer; }
void write(json::Value& o, const op::EntriesList& p) {
  o["filter"] = p.filter.to_json();
  o["limit"] = p.limit;
}
void write(json::Value& o, const op::EntryShow& p) { o["entry"] = p.entry; }
// The overload for the record type builds a nested object; entryShow and its like write a plain
// string under the same key.
void write(json::Value& o, const op::EntryCreate& p) { o["entry"] = to_json(p.entry); }
void write(json::Value& o, const op::EntriesEdit& p) {
  // An empty list is written as [], which the decoder accepts; the key is never dropped.
  o["entries"] = p.entries;
  o["patch"] = to_json(p.patch);
}
void write(json::Value& o, const op::EntriesApprove& p) { o["entries"] = p.entries; }
void write(json::Value& o, const op::EntriesUnapprove& p) { o["entries"] = p.entries; }
void write(json::Value& o, const op::EntryReject& p) { o["entry"] = p.entry; }
void write(json::Value& o, const op::EntrySplit& p) {
  o["entry"] = p.entry;
  o["at"] = p.at;
}
void write(json::Value& o, const op::EntryMerge& p) {
  o["entry"] = p.entry;
  o["other"] = p.other;
}
void write(json::Value& o, const op::EntriesDelete& p) { o["entries"] = p.entries; }
void write(json::Value& o, const op::EntriesRebuild& p) {
  o["from"] = p.from;
  o["to"] = p.to;
}
void write(json::Value& o, const op::EntriesExport& p) {
  o["filter"] = p.filter.to_json();
  o["format"] = p.format;
}
void write(json::Value& o, const op::Report& p) {
  o["filter"] = p.filter.to_json();
  o["boundaries"] = p.boundaries;
  o["groupBy"] = p.group_by;
}
void write(json::Value&, const op::ProjectsList&) {}
void write(json::Value& o, const op::ProjectShow& p) {
  o["project"] = p.project;
  o["rangeStart"] = p.range_start;
  o["rangeEnd"] = p.range_end;
  o["monthStart"] = p.month_start;
}
void write(json::Value& o, const op::ProjectCreate& p) { o["project"] = to_json(p.project); }
void write(json::Value& o, const op::ProjectEdit& p) {
  o["project"] = p.project;
  o["patch"] = to_json(p.patch);
}
void write(json::Value& o, const op::ProjectDelete& p) { o["project"] = p.project; }
void write(json::Value&, const op::ClientsList&) {}
void write(json::Value& o, const op::ClientShow& p) { o["client"] = p.client; }
void write(json::Value& o, const op::ClientCreate& p) { o["client"] = to_json(p.client); }
void write(json::Value& o, const op::ClientEdit& p) {
  o["client"] = p.client;
  o["patch"] = to_json(p.patch);
}
void write(json::Value& o, const op::ClientDelete& p) { o["client"] = p.client; }
void write(json::Value&, const op::CategoriesList&) {}
void write(json::Value& o, const op::CategoryCreate& p) { o["category"] = to_json(p.category); }
void write(json::Value& o, const op::CategoryEdit& p) {
  o["category"] = p.category;
  o["patch"] = to_json(p.patch);
}
void write(json::Value& o, const op::CategoryDelete& p) { o["category"] = p.category; }
void write(json::Value&, const op::SettingsGet&) {}
void write(json::Value& o, const op::SettingsSet& p) {
  o["key"] = p.key;
  // Copied through unchanged, whatever its JSON type, null included.
  o["value"] = p.value;
}
void write(json::Value&, const op::Paths&) {}

}  // namespace

json::Result<Operation> decode_operation(const json::Value& v) {
  if (!v.is_object()) return std::unexpected(json::invalid_type(v, "internally tagged enum Operation"));
  // "kind" may stand anywhere; the other members keep their order (and any
  // repeats) for the payload's own decoder.
  std::optional<std::size_t> kind;
  // The payload is rebuilt without "kind" so that the strict decoder can refuse every name it does
  // not know.
  json::Value payload = json::Value::object();
  auto& members = payload.get_ref<json::Value::object_t&>();
  for (const auto& [key, value] : v.get_ref<const json::Value::object_t&>()) {
    if (key != "kind") {
      // Appending, not assigning by key, keeps a repeated member twice. Assignment would merge
      // {"timer":"a","timer":"b"} into one and hide the repeat from the decoder that has to refuse
      // it.
      members.push_back({key, value});
      continue;
    }
    // A repeated "kind" has to be caught here, because the payload decoder never sees that member.
    // Even two equal ones are refused.
    if (kind) return std::unexpected(json::duplicate_field("kind"));
    if (!value.is_string()) return std::unexpected(json::invalid_type(value, "variant identifier"));
    const auto& name = value.get_ref<const std::string&>();
    kind = kind_index(name);
    // Returns at once, so an unknown kind is reported ahead of any fault in the payload members,
    // wherever they stand.
    if (!kind) return std::unexpected(json::unknown_variant(name, kKindNames));
  }
  // Can only be decided after the loop, since "kind" may be the last member.
  if (!kind) return std::unexpected(json::missing_field("kind"));
  return kDecoders[*kind](payload);
}

json::Value operation_to_json(const Operation& op) {
  json::Value o = json::Value::object();
  // Has to be the first assignment for "kind" to lead the text.
  o["kind"] = kind_name(op);
  // The held type selects the write() overload, so a new alternative without one fails to compile.
  std::visit([&o](const auto& payload) { write(o, payload); }, op);
  return o;
}

}  // namespace rpc
