// Invoice numbers: "INV-{year}-{n:04}" from a counter per year of the issue
// date, kept in `invoice_sequences`. A number once issued is never issued
// again, not even after its void invoice was deleted. Callers hold the store
// lock and run allocation and setting inside their own transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/sqlite.h"

namespace invoices {

// "INV-{year}-{n:04}"; numbers from 10000 on simply have more digits.
std::string format_invoice_number(int year, std::int64_t n);

// The year's next number, 1 when the year has no counter yet.
db::Result<std::int64_t> read_next_number(db::Connection& conn, int year);

// The number the next allocation of the year would give, without storing
// anything (numbers held by any invoice are skipped).
db::Result<std::string> peek_invoice_number(db::Connection& conn, int year);

// Allocates the year's next free number and moves the counter past it.
db::Result<std::string> allocate_invoice_number(db::Connection& conn, int year);

// Sets the year's next number to n (1 to 99999), never onto or below a
// number already issued in that year.
db::Result<void> set_next_number(db::Connection& conn, int year, std::int64_t n);

// Remembers the number of a void invoice that is about to be deleted, so
// that setting the counter can never bring it back.
db::Result<void> retire_invoice_number(db::Connection& conn, const std::string& number);

}  // namespace invoices
