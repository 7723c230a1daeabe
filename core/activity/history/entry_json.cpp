/*
 * Builds the JSON of entries, segments, events and suggestions, either as a value for a reply or
 * as text appended to the caller's string. The ordered JSON type keeps keys in the order they are
 * assigned, so moving an assignment changes the output. A missing value becomes null through
 * or_null, or its key is skipped by an if, and the two are not interchangeable for a reader. The
 * detail object is joined by hand: the opening text and the entry come first, append_member adds
 * further members with a leading comma, and the closing brace comes last.
 */
#include "activity/history/entry_json.h"

#include "util/json_reader.h"

namespace commands {

namespace {

using Json = nlohmann::ordered_json;

using json::or_null;

// The conditions test presence and not the number, so a known confidence of 0 is still written.
Json ai_state_json(const ai::store::EntryAiState& ai) {
  Json j = Json::object();
  if (ai.state) j["state"] = *ai.state;
  if (ai.category_confidence) j["categoryConfidence"] = *ai.category_confidence;
  if (ai.project_confidence) j["projectConfidence"] = *ai.project_confidence;
  return j;
}

Json event_json(const activity::EntryEvent& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["entryId"] = e.entry_id;
  j["kind"] = e.kind;
  j["actor"] = e.actor;
  // The payload is itself JSON text but goes out as a string, so its quotes are escaped and a
  // reader has to parse it a second time.
  j["payload"] = or_null(e.payload);
  j["at"] = e.at;
  return j;
}

Json suggestion_json(const ai::store::Suggestion& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["entryId"] = s.entry_id;
  j["field"] = s.field;
  // A suggestion may propose no value; the key is then absent, not null.
  if (s.value_id) j["valueId"] = *s.value_id;
  j["confidence"] = s.confidence;
  j["rationale"] = s.rationale;
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  Json signals = Json::array();
  for (const auto& sig : s.signals.items) {
    Json o = Json::object();
    o["kind"] = sig.kind;
    o["text"] = sig.text;
    signals.push_back(std::move(o));
  }
  j["signals"] = std::move(signals);
  // The dominant signal is stored inside signals but written beside it, as a member of the
  // suggestion, and left out when there is none.
  if (const auto& d = s.signals.dominant) {
    Json o = Json::object();
    o["kind"] = d->kind;
    o["key"] = d->key;
    o["label"] = d->label;
    o["share"] = d->share;
    j["dominant"] = std::move(o);
  }
  Json alternatives = Json::array();
  for (const auto& alt : s.alternatives) {
    Json o = Json::object();
    // An alternative without a value still takes its place in the list, for example as
    // {"confidence":0.1}.
    if (alt.value_id) o["valueId"] = *alt.value_id;
    o["confidence"] = alt.confidence;
    alternatives.push_back(std::move(o));
  }
  j["alternatives"] = std::move(alternatives);
  j["engine"] = s.engine;
  if (s.model_version) j["modelVersion"] = *s.model_version;
  if (s.outcome) j["outcome"] = *s.outcome;
  j["createdAt"] = s.created_at;
  return j;
}

// ",\"key\":" followed by the value's compact text.
void append_member(std::string& out, const char* key, const Json& value) {
  out += ",\"";
  out += key;
  out += "\":";
  out += json::dump(value);
}

}  // namespace

Json time_entry_json(const activity::TimeEntry& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["startedAt"] = e.started_at;
  j["endedAt"] = e.ended_at;
  j["description"] = e.description;
  j["categoryId"] = or_null(e.category_id);
  j["projectId"] = or_null(e.project_id);
  j["status"] = word(e.status);
  j["approvedBy"] = or_null(e.approved_by);
  j["source"] = word(e.source);
  j["billable"] = e.billable;
  j["invoiceId"] = or_null(e.invoice_id);
  j["createdAt"] = e.created_at;
  j["updatedAt"] = e.updated_at;
  j["deletedAt"] = or_null(e.deleted_at);
  j["descriptionOrigin"] = e.description_origin;
  // These two follow the fixed keys, so an entry without annotations ends at descriptionOrigin.
  if (e.ai) j["ai"] = ai_state_json(*e.ai);
  if (e.dominant_app) j["dominantApp"] = *e.dominant_app;
  return j;
}

// Adds no comma or key of its own; the caller places the object, as write_entry_detail does after
// its opening text.
void write_time_entry(const activity::TimeEntry& entry, std::string& out) {
  out += json::dump(time_entry_json(entry));
}

EntryReply reply_entries(const util::Result<std::vector<activity::TimeEntry>, std::string>& result) {
  // The error leaves unchanged and no array is started. An empty list is a success and gives [].
  if (!result) return std::unexpected(result.error());
  Json arr = Json::array();
  for (const auto& e : *result) arr.push_back(time_entry_json(e));
  return arr;
}

EntryReply reply_entry(const util::Result<activity::TimeEntry, std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return time_entry_json(*result);
}

Json segment_json(const activity::Segment& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["app"] = s.app;
  j["title"] = s.title;
  j["kind"] = s.kind;
  j["label"] = or_null(s.label);
  j["startedAt"] = s.started_at;
  // A segment without an end time keeps the key with null, so all segments have the same keys.
  j["endedAt"] = or_null(s.ended_at);
  j["reviewed"] = s.reviewed;
  j["appId"] = or_null(s.app_id);
  j["bundleId"] = or_null(s.bundle_id);
  j["url"] = or_null(s.url);
  j["domain"] = or_null(s.domain);
  j["entryId"] = or_null(s.entry_id);
  return j;
}

void write_entry_events(const std::vector<activity::EntryEvent>& events, std::string& out) {
  Json arr = Json::array();
  for (const auto& e : events) arr.push_back(event_json(e));
  append_member(out, "events", arr);
}

void write_suggestions(const std::vector<ai::store::Suggestion>& suggestions, std::string& out) {
  Json arr = Json::array();
  for (const auto& s : suggestions) arr.push_back(suggestion_json(s));
  append_member(out, "suggestions", arr);
}

void write_rule_suggestion(const ai::store::RuleSuggestion& rule, std::string& out) {
  // The rule's own to_json decides its keys and their order; just the member name is fixed here.
  append_member(out, "ruleSuggestion", rule.to_json());
}

void write_job_state(const ai::store::ClassifyJobState& job, std::string& out) {
  Json j = Json::object();
  j["state"] = std::string(ai::store::word(job.state));
  j["attempts"] = job.attempts;
  // lastError is missing, not null, for a job that has recorded no error.
  if (job.last_error) j["lastError"] = *job.last_error;
  append_member(out, "job", j);
}

std::string write_entry_detail(const activity::EntryDetail& detail) {
  // The entry is written first because it is the one member without a leading comma.
  std::string out = "{\"entry\":";
  write_time_entry(detail.entry, out);
  Json segments = Json::array();
  for (const auto& s : detail.segments) segments.push_back(segment_json(s));
  append_member(out, "segments", segments);
  Json apps = Json::array();
  for (const auto& a : detail.apps) {
    Json o = Json::object();
    o["app"] = a.app;
    o["durationMs"] = a.duration_ms;
    o["percentage"] = a.percentage;
    apps.push_back(std::move(o));
  }
  append_member(out, "apps", apps);
  Json titles = Json::array();
  for (const auto& t : detail.titles) {
    Json o = Json::object();
    o["title"] = t.title;
    o["app"] = t.app;
    o["startedAt"] = t.started_at;
    o["durationMs"] = t.duration_ms;
    titles.push_back(std::move(o));
  }
  append_member(out, "titles", titles);
  // Events and suggestions are written even when empty, as [], so a reader need not test for the
  // keys.
  write_entry_events(detail.events, out);
  write_suggestions(detail.suggestions, out);
  // Both optional members bring their own comma, so leaving out either or both still gives valid
  // JSON before the closing brace.
  if (detail.rule_suggestion) write_rule_suggestion(*detail.rule_suggestion, out);
  if (detail.job) write_job_state(*detail.job, out);
  out += '}';
  return out;
}

}  // namespace commands
