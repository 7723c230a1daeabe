/*
 * Reads, checks and writes the one issuer row with id 1, and converts it from and to JSON.
 * ProfileInput::from_value checks only the shape of the input; update_profile then trims and
 * checks the values before it opens a transaction. read_profile joins the stored row with the next
 * number of a year, which the numbering code supplies. The logo has its own read, store and clear
 * functions, and the profile itself carries only a flag for it.
 */
#include "invoices/profile.h"

#include <fmt/format.h>

#include "activity/column_read.h"
#include "invoices/fail.h"
#include "invoices/numbering.h"
#include "invoices/text.h"
#include "util/json_reader.h"
#include "util/try.h"
#include "util/unicode.h"

namespace invoices {

namespace column = activity::column;

namespace {

using json::or_null;

// The limit counts Unicode scalars after trimming, not bytes. Text that is blank after trimming
// becomes an absent value, so "   " and a missing field are stored alike.
db::Result<std::optional<std::string>> clean_field(const std::optional<std::string>& text, std::size_t limit,
                                                   std::string_view label) {
  if (!text) return std::optional<std::string>{};
  std::string t(util::trim(*text));
  if (t.empty()) return std::optional<std::string>{};
  if (util::count_scalars(t) > limit) return std::unexpected(fmt::format("{} is too long", label));
  return std::optional<std::string>(std::move(t));
}

}  // namespace

json::Result<ProfileInput> ProfileInput::from_value(const json::Value& v) {
  ProfileInput p;
  // Ranges are not checked here: defaultTermsDays of -1 decodes and is refused later by
  // update_profile.
  TRY(json::Record("struct ProfileInput")
          .required("name", p.name)
          .required("address", p.address)
          .optional("email", p.email)
          .optional("phone", p.phone)
          .optional("paymentInstructions", p.payment_instructions)
          .optional("defaultNotes", p.default_notes)
          .required("defaultTermsDays", p.default_terms_days)
          .optional("nextNumber", p.next_number)
          .read(v));
  return p;
}

db::Result<InvoiceProfile> read_profile(db::Connection& conn, int year) {
  InvoiceProfile p;
  p.number_year = year;
  p.next_number = TRY(read_next_number(conn, year));
  // The logo is reduced to 0 or 1 so that reading the profile does not fetch the image. The reads
  // below go by position, so the select list and the indexes 0 to 7 must change together.
  auto st = TRY(conn.query(R"sql(
    SELECT name, address, email, phone, payment_instructions, default_notes,
           default_terms_days, logo IS NOT NULL
    FROM invoice_profile WHERE id = 1)sql"));
  // A missing row is an error here, while read_logo answers nothing for it.
  if (!TRY(st.step())) return std::unexpected(db::Error::no_rows());
  p.name = TRY(column::raw_text(st, 0));
  p.address = TRY(column::raw_text(st, 1));
  p.email = TRY(column::optional_raw_text(st, 2));
  p.phone = TRY(column::optional_raw_text(st, 3));
  p.payment_instructions = TRY(column::optional_raw_text(st, 4));
  p.default_notes = TRY(column::optional_raw_text(st, 5));
  p.default_terms_days = TRY(column::integer(st, 6));
  p.has_logo = TRY(column::integer(st, 7)) != 0;
  return p;
}

nlohmann::ordered_json profile_to_json(const InvoiceProfile& p) {
  nlohmann::ordered_json j;
  j["name"] = p.name;
  j["address"] = p.address;
  // Absent fields are written as null, so every key is present whatever the profile holds.
  j["email"] = or_null(p.email);
  j["phone"] = or_null(p.phone);
  j["paymentInstructions"] = or_null(p.payment_instructions);
  j["defaultNotes"] = or_null(p.default_notes);
  j["defaultTermsDays"] = p.default_terms_days;
  j["hasLogo"] = p.has_logo;
  j["numberYear"] = p.number_year;
  j["nextNumber"] = p.next_number;
  return j;
}

db::Result<void> update_profile(db::Connection& conn, const ProfileInput& input, std::int64_t now, int year) {
  std::string name(util::trim(input.name));
  if (util::count_scalars(name) > 120) return fail("Business name is too long");
  std::string address(util::trim(input.address));
  // Both limits apply to the trimmed address, so blank lines at its end do not count towards the
  // eight.
  if (util::count_scalars(address) > 500 || text::line_count(address) > 8) {
    return fail("Address is too long (500 characters, 8 lines)");
  }
  if (input.default_terms_days < 0 || input.default_terms_days > 365) {
    return fail("Payment terms must be between 0 and 365 days");
  }
  auto email = TRY(clean_field(input.email, 120, "Email"));
  auto phone = TRY(clean_field(input.phone, 120, "Phone"));
  auto payment_instructions = TRY(clean_field(input.payment_instructions, 2000, "Payment instructions"));
  auto notes = TRY(clean_field(input.default_notes, 2000, "Notes"));

  // The row and the next number stand or fall together: if set_next_number refuses, TRY returns
  // before the commit and the row keeps its old values.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.execute(R"sql(
    UPDATE invoice_profile SET name = ?1, address = ?2, email = ?3, phone = ?4,
      payment_instructions = ?5, default_notes = ?6, default_terms_days = ?7,
      updated_at = ?8
    WHERE id = 1)sql",
                   name, address, email, phone, payment_instructions, notes, input.default_terms_days, now));
  if (input.next_number) TRY(set_next_number(conn, year, *input.next_number));
  return tx.commit();
}

db::Result<std::optional<db::Blob>> read_logo(db::Connection& conn) {
  auto st = TRY(conn.query("SELECT logo FROM invoice_profile WHERE id = 1"));
  if (!TRY(st.step())) return std::optional<db::Blob>{};
  return column::optional_blob(st, 0);
}

// The bytes are stored as given and labelled image/png, so the caller must already have converted
// the logo to PNG.
db::Result<void> store_logo(db::Connection& conn, const db::Blob& png, std::int64_t now) {
  return conn.execute(
      "UPDATE invoice_profile SET logo = ?1, logo_mime = 'image/png', updated_at = ?2 WHERE id = 1", png,
      now);
}

db::Result<void> clear_logo(db::Connection& conn, std::int64_t now) {
  return conn.execute(
      "UPDATE invoice_profile SET logo = NULL, logo_mime = NULL, updated_at = ?1 WHERE id = 1", now);
}

}  // namespace invoices
