// Test support for the invoice tests: a migrated activity.db with a store
// connection and a reading connection behind their own mutexes, wired into
// an Access, plus rows of clients, projects and billable entries and drafts
// built from them. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "invoices/access.h"
#include "invoices/draft.h"
#include "testing/entry_rows.h"
#include "testing/test_db.h"

namespace invoices::testing {

// 2026-09-29 10:00 UTC, a fixed instant for entries.
inline constexpr std::int64_t kSep29 = 1790676000000;
inline constexpr std::int64_t kHour = 3'600'000;

class InvoiceFixture : public ::testing::Test {
 protected:
  InvoiceFixture() : reader_(open_reader(db_.path())) {
    access_.lock_store = [this]() -> LeaseResult {
      if (store_poisoned_) return std::unexpected(std::string(kPoisonedLock));
      return Lease(db_.conn(), std::make_shared<std::unique_lock<std::mutex>>(store_mutex_));
    };
    access_.lock_reader = [this]() -> LeaseResult {
      if (reader_poisoned_) return std::unexpected(std::string(kPoisonedLock));
      return Lease(reader_, std::make_shared<std::unique_lock<std::mutex>>(reader_mutex_));
    };
    access_.entries_changed = [this] { ++notifications_; };
    access_.now_ms = [this] { return now_; };
  }

  static db::Connection open_reader(const std::string& path) {
    auto c = db::Connection::open(path, db::Connection::Mode::ReadWrite);
    if (!c) std::abort();
    return std::move(*c);
  }

  db::Connection& conn() { return db_.conn(); }

  void exec(const std::string& sql) {
    auto r = conn().exec(sql);
    ASSERT_TRUE(r) << r.error();
  }

  void add_client(const std::string& id, const std::string& name, std::optional<double> default_rate) {
    auto r = conn().execute(
        "INSERT INTO clients (id, name, default_rate, created_at, updated_at) VALUES (?1, ?2, ?3, 1, 1)", id,
        name, default_rate);
    ASSERT_TRUE(r) << r.error();
  }

  void add_project(const std::string& id, const std::optional<std::string>& client_id,
                   const std::string& name, std::optional<double> hourly_rate = std::nullopt) {
    auto r = conn().execute(
        "INSERT INTO projects (id, client_id, name, color, hourly_rate, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, '#75a4e5', ?4, 1, 1)",
        id, client_id, name, hourly_rate);
    ASSERT_TRUE(r) << r.error();
  }

  // An entry of the project, one hour from `started_at` unless told.
  void add_entry(const std::string& id, const std::string& project_id, std::int64_t started_at,
                 std::int64_t duration_ms, const std::string& status, bool billable,
                 std::optional<std::int64_t> deleted_at = std::nullopt,
                 const std::string& description = "Design work") {
    testing_support::EntryRow row;
    row.id = id;
    row.started_at = started_at;
    row.ended_at = started_at + duration_ms;
    row.description = description;
    row.status = status;
    row.project_id = project_id;
    row.billable = billable;
    row.deleted_at = deleted_at;
    testing_support::add_entry(conn(), row);
  }

  // An approved, billable entry of the project.
  void add_billable(const std::string& id, const std::string& project_id, std::int64_t started_at,
                    std::int64_t duration_ms, const std::string& description = "Design work") {
    add_entry(id, project_id, started_at, duration_ms, "approved", true, std::nullopt, description);
  }

  std::optional<std::string> entry_invoice(const std::string& entry_id) {
    auto r = conn().query_value<std::optional<std::string>>(
        "SELECT invoice_id FROM time_entries WHERE id = ?1", entry_id);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : std::nullopt;
  }

  std::int64_t count(const std::string& sql) {
    auto r = conn().query_value<std::int64_t>(sql);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : -1;
  }

  // A draft of the client with a complete From block and no lines.
  static DraftInput draft_for(const std::string& client_id) {
    DraftInput d;
    d.client_id = client_id;
    d.bill_to_name = "Acme, Inc.";
    d.bill_to_address = "1 Main Street\nSpringfield";
    d.from_name = "Kestrel Design Studio";
    d.from_address = "221 Larkspur Lane\nPortland, OR 97205";
    d.issue_date = "2026-09-29";
    d.terms_days = 30;
    return d;
  }

  static LineInput time_line(const std::string& entry_id, std::optional<std::int64_t> rate = std::nullopt) {
    LineInput l;
    l.kind = "time";
    l.entry_id = entry_id;
    l.rate_cents = rate;
    return l;
  }

  static LineInput manual_line(const std::string& description, std::int64_t quantity, std::int64_t rate,
                               const std::string& kind = "manual") {
    LineInput l;
    l.kind = kind;
    l.description = description;
    l.quantity_hundredths = quantity;
    l.rate_cents = rate;
    return l;
  }

  testing_support::TestDb db_;
  db::Connection reader_;
  std::mutex store_mutex_;
  std::mutex reader_mutex_;
  bool store_poisoned_ = false;
  bool reader_poisoned_ = false;
  int notifications_ = 0;
  std::int64_t now_ = 1'800'000'000'000;
  Access access_;
};

}  // namespace invoices::testing
