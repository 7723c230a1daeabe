/*
 * Converts catalog records to ordered JSON and payload JSON to the create and patch structs. On
 * the way out, a store result goes through one shared helper that either forwards the error or
 * runs the serializer for that record type. On the way in, each Decoder binds payload keys to
 * struct fields on a Record, whose read fills the struct in place; TRY returns on failure, so a
 * partly filled struct is not handed back. The order of the assignments, and of the chained calls,
 * is part of the format.
 */
#include "projects/catalog_json.h"

#include "util/try.h"

namespace commands {
namespace {

using json::or_null;

// Takes the serializer as a callable so one body serves the three record types. The error has to
// be wrapped again because r and Reply hold different value types, and r is tested before it is
// dereferenced.
template <class T, class F>
Reply respond(const util::Result<T, std::string>& r, F serialize) {
  if (!r) return std::unexpected(r.error());
  return serialize(*r);
}

}  // namespace

// ordered_json keeps insertion order, where plain nlohmann::json would sort the keys, so moving an
// assignment here changes the text that is sent.
nlohmann::ordered_json serialize_category(const projects::Category& c) {
  nlohmann::ordered_json j;
  j["id"] = c.id;
  j["name"] = c.name;
  j["color"] = c.color;
  j["description"] = or_null(c.description);
  j["aiPrompt"] = or_null(c.ai_prompt);
  j["billableDefault"] = c.billable_default;
  j["countsAsWork"] = c.counts_as_work;
  j["archived"] = c.archived;
  j["sort"] = c.sort;
  j["createdAt"] = c.created_at;
  j["updatedAt"] = c.updated_at;
  j["deletedAt"] = or_null(c.deleted_at);
  return j;
}

// The rates and the budget value are doubles, so an hourly rate set to 85 is written as 85.0. A
// project without a budget still carries its kind and period next to "budgetValue":null.
nlohmann::ordered_json serialize_project(const projects::Project& p) {
  nlohmann::ordered_json j;
  j["id"] = p.id;
  j["clientId"] = or_null(p.client_id);
  j["name"] = p.name;
  j["color"] = p.color;
  j["description"] = or_null(p.description);
  j["aiHints"] = or_null(p.ai_hints);
  j["status"] = p.status;
  j["dueDate"] = or_null(p.due_date);
  j["budgetKind"] = p.budget_kind;
  j["budgetValue"] = or_null(p.budget_value);
  j["budgetPeriod"] = p.budget_period;
  j["billableDefault"] = p.billable_default;
  j["hourlyRate"] = or_null(p.hourly_rate);
  j["createdAt"] = p.created_at;
  j["updatedAt"] = p.updated_at;
  j["deletedAt"] = or_null(p.deleted_at);
  return j;
}

// A client's archived state goes out as a time or null, while the patch for it takes a boolean;
// update_client turns one into the other.
nlohmann::ordered_json serialize_client(const projects::Client& c) {
  nlohmann::ordered_json j;
  j["id"] = c.id;
  j["name"] = c.name;
  j["email"] = or_null(c.email);
  j["address"] = or_null(c.address);
  j["defaultRate"] = or_null(c.default_rate);
  j["currency"] = or_null(c.currency);
  j["notes"] = or_null(c.notes);
  j["archivedAt"] = or_null(c.archived_at);
  j["createdAt"] = c.created_at;
  j["updatedAt"] = c.updated_at;
  j["deletedAt"] = or_null(c.deleted_at);
  return j;
}

Reply respond_category(const util::Result<projects::Category, std::string>& r) {
  return respond(r, serialize_category);
}
Reply respond_project(const util::Result<projects::Project, std::string>& r) {
  return respond(r, serialize_project);
}
Reply respond_client(const util::Result<projects::Client, std::string>& r) {
  return respond(r, serialize_client);
}

}  // namespace commands

namespace json {
namespace {

// A patch key whose null clears: absent leaves the outer optional empty.
template <class T>
Result<projects::Clearable<T>> clearable(const Value& v) {
  // The outer optional must be engaged with an empty inner one. Returning a bare std::nullopt
  // would read as "key absent", and the patch would keep the old value instead of clearing it.
  if (v.is_null()) return projects::Clearable<T>(std::in_place, std::nullopt);
  T value = TRY(decode<T>(v));
  return projects::Clearable<T>(std::in_place, std::move(value));
}

}  // namespace

// Optional keys stay empty here; create_category picks the values for the ones left out, so "not
// given" remains distinct from an explicit false or 0 up to that point.
Result<projects::NewCategory> Decoder<projects::NewCategory>::decode(const Value& v) {
  projects::NewCategory c;
  TRY(Record("struct NewCategory")
          .required("name", c.name)
          .required("color", c.color)
          .defaulted("description", c.description)
          .defaulted("aiPrompt", c.ai_prompt)
          .defaulted("billableDefault", c.billable_default)
          .defaulted("countsAsWork", c.counts_as_work)
          .defaulted("sort", c.sort)
          .read(v));
  return c;
}

// Description and aiPrompt are read with defaulted, not clearable, so null means the same as a
// missing key and a category patch can't set them back to null. An empty string is a value and
// does replace the old text.
Result<projects::UpdateCategory> Decoder<projects::UpdateCategory>::decode(const Value& v) {
  projects::UpdateCategory c;
  TRY(Record("struct UpdateCategory")
          .defaulted("name", c.name)
          .defaulted("color", c.color)
          .defaulted("description", c.description)
          .defaulted("aiPrompt", c.ai_prompt)
          .defaulted("billableDefault", c.billable_default)
          .defaulted("countsAsWork", c.counts_as_work)
          .defaulted("archived", c.archived)
          .defaulted("sort", c.sort)
          .read(v));
  return c;
}

// For an array payload the call order gives the positions: clientId comes before name, so such an
// array starts with the client, or null for none.
Result<projects::NewProject> Decoder<projects::NewProject>::decode(const Value& v) {
  projects::NewProject p;
  TRY(Record("struct NewProject")
          .defaulted("clientId", p.client_id)
          .required("name", p.name)
          .required("color", p.color)
          .defaulted("description", p.description)
          .defaulted("aiHints", p.ai_hints)
          .defaulted("status", p.status)
          .defaulted("dueDate", p.due_date)
          .defaulted("budgetKind", p.budget_kind)
          .defaulted("budgetValue", p.budget_value)
          .defaulted("budgetPeriod", p.budget_period)
          .defaulted("billableDefault", p.billable_default)
          .defaulted("hourlyRate", p.hourly_rate)
          .read(v));
  return p;
}

// Keys that go through clearable are the ones a stored project may lack. Name, color, status,
// budget kind, budget period and the billable flag have no empty state in the record, so a null
// for them keeps the current value.
Result<projects::UpdateProject> Decoder<projects::UpdateProject>::decode(const Value& v) {
  projects::UpdateProject p;
  TRY(Record("struct UpdateProject")
          .custom("clientId", false, p.client_id, clearable<std::string>)
          .defaulted("name", p.name)
          .defaulted("color", p.color)
          .custom("description", false, p.description, clearable<std::string>)
          .custom("aiHints", false, p.ai_hints, clearable<std::string>)
          .defaulted("status", p.status)
          .custom("dueDate", false, p.due_date, clearable<std::uint64_t>)
          .defaulted("budgetKind", p.budget_kind)
          .custom("budgetValue", false, p.budget_value, clearable<double>)
          .defaulted("budgetPeriod", p.budget_period)
          .defaulted("billableDefault", p.billable_default)
          .custom("hourlyRate", false, p.hourly_rate, clearable<double>)
          .read(v));
  return p;
}

// Only the presence of a name is settled here. A name of spaces still decodes and is refused later
// by create_client.
Result<projects::NewClient> Decoder<projects::NewClient>::decode(const Value& v) {
  projects::NewClient c;
  TRY(Record("struct NewClient")
          .required("name", c.name)
          .defaulted("email", c.email)
          .defaulted("address", c.address)
          .defaulted("defaultRate", c.default_rate)
          .defaulted("currency", c.currency)
          .defaulted("notes", c.notes)
          .read(v));
  return c;
}

Result<projects::UpdateClient> Decoder<projects::UpdateClient>::decode(const Value& v) {
  projects::UpdateClient c;
  TRY(Record("struct UpdateClient")
          .defaulted("name", c.name)
          .custom("email", false, c.email, clearable<std::string>)
          .custom("address", false, c.address, clearable<std::string>)
          .custom("defaultRate", false, c.default_rate, clearable<double>)
          .custom("currency", false, c.currency, clearable<std::string>)
          .custom("notes", false, c.notes, clearable<std::string>)
          .defaulted("archived", c.archived)
          .read(v));
  return c;
}

}  // namespace json
