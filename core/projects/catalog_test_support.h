// Test support for the catalog's tests: small row writers for the tables the
// catalog reads but does not own (segments, time entries, invoices, apps).
// Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace catalog_testing {

// Returns void because gtest's fatal assertions need that. A failure leaves only this helper: the
// test is marked failed but goes on running in the caller.
inline void must(const db::Result<void>& r) { ASSERT_TRUE(r.has_value()) << r.error(); }

// Describes a plain activity segment, so a test sets only the fields it is about. An empty
// ended_at is stored as NULL.
struct SegmentRow {
  std::string app = "Code";
  std::string title;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at = {};
  std::string kind = "activity";
  std::optional<std::string> url = {};
  std::optional<std::string> domain = {};
  std::optional<std::string> bundle_id = {};
};

// The arguments follow the column list, not the struct: kind is bound third although it is
// declared fifth.
inline void insert_segment(db::Connection& conn, const SegmentRow& s) {
  must(conn.execute(R"sql(
    INSERT INTO segments (app, title, kind, started_at, ended_at, url, domain, bundle_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
  )sql",
                    s.app, s.title, s.kind, s.started_at, s.ended_at, s.url, s.domain, s.bundle_id));
}

// Starts as a pending, non-billable, live entry tied to no project, category or invoice.
struct EntryRow {
  std::string id;
  std::optional<std::string> project_id = {};
  std::optional<std::string> category_id = {};
  std::int64_t started_at = 0;
  std::int64_t ended_at = 0;
  std::string status = "pending";
  bool billable = false;
  std::optional<std::string> invoice_id = {};
  std::optional<std::int64_t> deleted_at = {};
};

// Created and updated times are fixed at 0, so a later change to updated_at by the tested code is
// easy to see.
inline void insert_entry(db::Connection& conn, const EntryRow& e) {
  must(conn.execute(R"sql(
    INSERT INTO time_entries (id, started_at, ended_at, description, category_id, project_id, status,
                              billable, invoice_id, created_at, updated_at, deleted_at)
    VALUES (?1, ?2, ?3, '', ?4, ?5, ?6, ?7, ?8, 0, 0, ?9)
  )sql",
                    e.id, e.started_at, e.ended_at, e.category_id, e.project_id, e.status, e.billable,
                    e.invoice_id, e.deleted_at));
}

// Only id, client and status vary; the stored client name is the literal 'client' whichever
// client_id is given.
inline void insert_invoice(db::Connection& conn, const std::string& id, const std::string& client_id,
                           const std::string& status) {
  must(conn.execute(R"sql(
    INSERT INTO invoices (id, client_id, client_name, currency, status, created_at, updated_at)
    VALUES (?1, ?2, 'client', 'USD', ?3, 0, 0)
  )sql",
                    id, client_id, status));
}

// ?3 is used twice, so the display name equals the identifier.
inline void insert_app(db::Connection& conn, const std::string& id, const std::string& kind,
                       const std::string& identifier, const std::optional<std::string>& default_project) {
  must(conn.execute(R"sql(
    INSERT INTO apps (id, kind, identifier, display_name, default_project_id, first_seen, last_seen,
                      created_at, updated_at)
    VALUES (?1, ?2, ?3, ?3, ?4, 0, 0, 0, 0)
  )sql",
                    id, kind, identifier, default_project));
}

}  // namespace catalog_testing
