// Test support: writing segment, entry, suggestion, job, embedding and event
// rows straight into a migrated database, so tests of the entry readers set
// up exactly the rows they need. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace testing_support {

struct SegmentRow {
  std::string app = "Editor";
  std::string title = "";
  std::string kind = "activity";
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
  std::optional<std::string> entry_id;
  std::optional<std::string> domain;
  std::optional<std::string> label;
};

inline std::int64_t add_segment(db::Connection& conn, const SegmentRow& s) {
  auto r = conn.execute(
      "INSERT INTO segments (app, title, kind, label, started_at, ended_at, entry_id, domain) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      s.app, s.title, s.kind, s.label, s.started_at, s.ended_at, s.entry_id, s.domain);
  EXPECT_TRUE(r) << r.error();
  return conn.last_insert_rowid();
}

struct EntryRow {
  std::string id;
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::string description = "";
  std::string status = "pending";
  std::string source = "auto";
  std::optional<std::string> category_id;
  std::optional<std::string> project_id;
  bool billable = false;
  std::optional<std::int64_t> deleted_at;
  std::string description_origin = "template";
};

inline void add_entry(db::Connection& conn, const EntryRow& e) {
  auto r = conn.execute(
      "INSERT INTO time_entries (id, started_at, ended_at, description, category_id, project_id, status, "
      "source, billable, created_at, updated_at, deleted_at, description_origin) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, 1, ?10, ?11)",
      e.id, e.started_at, e.ended_at, e.description, e.category_id, e.project_id, e.status, e.source,
      e.billable, e.deleted_at, e.description_origin);
  EXPECT_TRUE(r) << r.error();
}

inline void add_suggestion(db::Connection& conn, const std::string& id, const std::string& entry_id,
                           const std::string& field, double confidence, std::int64_t created_at,
                           std::optional<std::string> outcome = std::nullopt,
                           std::optional<std::string> value_id = std::nullopt) {
  auto r = conn.execute(
      "INSERT INTO suggestions (id, entry_id, field, value_id, confidence, outcome, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)",
      id, entry_id, field, value_id, confidence, outcome, created_at);
  EXPECT_TRUE(r) << r.error();
}

inline void add_job(db::Connection& conn, const std::string& id, const std::string& entry_id,
                    const std::string& kind, const std::string& state, std::int64_t created_at) {
  auto r = conn.execute(
      "INSERT INTO classify_jobs (id, entry_id, kind, state, attempts, next_at, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?5, ?5)",
      id, entry_id, kind, state, created_at);
  EXPECT_TRUE(r) << r.error();
}

inline void add_event(db::Connection& conn, const std::string& id, const std::string& entry_id,
                      const std::string& kind, std::optional<std::string> payload, std::int64_t at) {
  auto r = conn.execute(
      "INSERT INTO entry_events (id, entry_id, kind, actor, payload, at) VALUES (?1, ?2, ?3, 'user', ?4, ?5)",
      id, entry_id, kind, payload, at);
  EXPECT_TRUE(r) << r.error();
}

inline void add_embedding(db::Connection& conn, const std::string& entry_id, const db::Blob& vec) {
  auto r = conn.execute(
      "INSERT INTO entry_embeddings (entry_id, vec, text_hash, features, model, created_at) "
      "VALUES (?1, ?2, 'h', 'features', 'm', 5)",
      entry_id, vec);
  EXPECT_TRUE(r) << r.error();
}

inline std::int64_t count_rows(db::Connection& conn, const std::string& sql) {
  auto n = conn.query_value<std::int64_t>(sql);
  EXPECT_TRUE(n) << n.error();
  return n.value_or(-1);
}

// An entry row with the fields these tests vary.
inline testing_support::EntryRow entry_row(std::string id, std::int64_t start, std::int64_t end,
                                           std::string status = "pending",
                                           std::optional<std::string> category = std::nullopt) {
  testing_support::EntryRow e;
  e.id = std::move(id);
  e.started_at = start;
  e.ended_at = end;
  e.status = std::move(status);
  e.category_id = std::move(category);
  return e;
}

}  // namespace testing_support
