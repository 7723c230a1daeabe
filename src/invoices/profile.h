// The issuer profile (row 1 of `invoice_profile`): the business details new
// invoices start from, the default terms, the logo, and the next number of
// the current year. Readers and writers take the connection their caller has
// locked; writers run inside the caller's lock and open their own transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/json_decode.h"
#include "util/sqlite.h"

namespace invoices {

struct InvoiceProfile {
  std::string name;
  std::string address;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> payment_instructions;
  std::optional<std::string> default_notes;
  std::int64_t default_terms_days = 30;
  bool has_logo = false;
  int number_year = 1970;
  std::int64_t next_number = 1;
};

struct ProfileInput {
  std::string name;
  std::string address;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> payment_instructions;
  std::optional<std::string> default_notes;
  std::int64_t default_terms_days = 30;
  std::optional<std::int64_t> next_number;

  static json::Result<ProfileInput> from_value(const json::Value& v);
};

// The profile with the next number of `year` (the current local year).
db::Result<InvoiceProfile> read_profile(db::Connection& conn, int year);
nlohmann::ordered_json profile_to_json(const InvoiceProfile& p);

// Checks the input (the first problem answers), then stores it and, when
// given, the next number of `year`, in one transaction.
db::Result<void> update_profile(db::Connection& conn, const ProfileInput& input, std::int64_t now, int year);

// The stored logo (a PNG), or nothing.
db::Result<std::optional<db::Blob>> read_logo(db::Connection& conn);
db::Result<void> store_logo(db::Connection& conn, const db::Blob& png, std::int64_t now);
db::Result<void> clear_logo(db::Connection& conn, std::int64_t now);

}  // namespace invoices
