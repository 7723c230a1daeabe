// A draft as the invoice editor sends it, its decoding, and the one check and
// pricing every use of a draft goes through (quote, save, preview, export).
// Validation only reads the database; the caller picks the connection and
// holds its lock (and its transaction, when saving). Any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "invoices/records.h"
#include "util/json_decode.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace invoices {

struct LineInput {
  std::string kind;
  std::optional<std::string> entry_id;
  std::string description;
  std::optional<std::int64_t> quantity_hundredths;
  std::optional<std::string> unit;
  std::optional<std::int64_t> rate_cents;

  static json::Result<LineInput> from_value(const json::Value& v);
};

struct DraftInput {
  std::optional<std::string> id;
  std::string client_id;
  std::string bill_to_name;
  std::optional<std::string> bill_to_address;
  std::optional<std::string> bill_to_email;
  std::string from_name;
  std::string from_address;
  std::optional<std::string> from_email;
  std::optional<std::string> from_phone;
  std::string issue_date;
  std::int64_t terms_days = 0;
  std::optional<std::string> subject;
  std::optional<std::string> notes;
  std::optional<std::string> payment_instructions;
  std::vector<LineInput> lines;

  static json::Result<DraftInput> from_value(const json::Value& v);
};

// The decoder's reason on failure ("missing field `clientId`", "invalid type:
// null, expected struct DraftInput", ...).
json::Result<DraftInput> decode_draft_input(const json::Value& v);
json::Result<std::vector<LineInput>> decode_line_inputs(const json::Value& v);

// The argument `draft` of a command call, or the shell's argument error
// "invalid args `draft` for command `{command}`: {reason}".
util::Result<DraftInput, std::string> decode_draft_arg(const json::Value& args, std::string_view command);

// The priced, unsaved invoice, or the first problem as a sentence for the user.
db::Result<Invoice> validate_draft(db::Connection& conn, const DraftInput& draft);

// The steps of validation, each giving its result or its message.
db::Result<std::optional<std::string>> clean_optional_text(const std::optional<std::string>& text,
                                                           std::size_t limit, std::string_view label);
db::Result<std::string> clean_line_description(std::string_view text);
db::Result<std::int64_t> line_amount(std::int64_t quantity_hundredths, std::int64_t rate_cents);
db::Result<InvoiceLine> price_manual_line(const LineInput& line, std::size_t index);
db::Result<InvoiceLine> price_time_line(db::Connection& conn, const DraftInput& draft, const LineInput& line,
                                        std::size_t index, std::set<std::string>& entry_ids);

// Hours in hundredths from a duration: to the nearest hundredth, halves up,
// at least 1.
std::int64_t quantity_from_duration(std::int64_t duration_ms);
// Cents from an hourly rate in dollars (halves away from zero); nothing when
// not finite or outside 0 to 1,000,000,000 cents.
std::optional<std::int64_t> rate_cents_from_dollars(double rate);

}  // namespace invoices
