// The JSON forms of a time entry and of an entry's detail, as the web
// interface's commands and the local command socket reply with them: keys in
// a fixed order, compact, optional values written as null or left out as
// each key requires. Pure functions; any thread.
#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/entry_detail.h"
#include "activity/segment.h"
#include "activity/time_entry.h"
#include "util/result.h"

namespace commands {

// A command's answer: the JSON value, or the operation's error text unchanged.
using EntryReply = util::Result<nlohmann::ordered_json, std::string>;

// id, startedAt, endedAt, description, categoryId, projectId, status,
// approvedBy, source, billable, invoiceId, createdAt, updatedAt, deletedAt,
// descriptionOrigin; then "ai" and "dominantApp" only when the entry carries
// them (the annotated entry lists).
nlohmann::ordered_json time_entry_json(const activity::TimeEntry& entry);
// Appends the entry's object to `out`.
void write_time_entry(const activity::TimeEntry& entry, std::string& out);

// The array of entries, or the error text.
EntryReply reply_entries(const util::Result<std::vector<activity::TimeEntry>, std::string>& result);
// The single entry, or the error text.
EntryReply reply_entry(const util::Result<activity::TimeEntry, std::string>& result);

// One activity segment: all thirteen columns, null for an absent value.
nlohmann::ordered_json segment_json(const activity::Segment& segment);

// Each appends ",\"key\":value" for one member of the detail object.
void write_entry_events(const std::vector<activity::EntryEvent>& events, std::string& out);
void write_suggestions(const std::vector<ai::store::Suggestion>& suggestions, std::string& out);
void write_rule_suggestion(const ai::store::RuleSuggestion& rule, std::string& out);
void write_job_state(const ai::store::ClassifyJobState& job, std::string& out);

// The whole detail object: entry, segments, apps, titles, events,
// suggestions, then ruleSuggestion and job when there are any.
std::string write_entry_detail(const activity::EntryDetail& detail);

}  // namespace commands
