// Moving invoices between their statuses: finalizing a draft (number, frozen
// issuer, stored PDF), paid and unpaid, void, and deleting drafts and void
// invoices. Each works on the store's connection under the caller's store
// lock and changes the database in one statement or one transaction.
//
// Finalizing is split so that the PDF is drawn with no lock held: the first
// step reads and checks under the lock, the caller renders unlocked, and the
// last step, under the lock again, allocates the number and stores the
// result only if nothing it depends on changed meanwhile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "invoices/pdf/printable.h"
#include "invoices/records.h"
#include "util/sqlite.h"

namespace invoices {

struct Issuer {
  std::string name;
  std::string address;
  std::optional<std::string> email;
  std::optional<std::string> phone;
};

// {"name":...,"address":...,"email":...,"phone":...}, compact, nulls written.
std::string issuer_json(const Issuer& issuer);

// What finalizing read under the lock: the draft as stored, the number it
// will get, the logo it is drawn with, and its print model.
struct FinalizeSnapshot {
  Invoice invoice;
  std::string number;
  std::optional<db::Blob> logo;
  pdf::PrintableInvoice printable;
};

// Checks the draft ("Only drafts can be finalized", "Add at least one line
// item", ...) and reads what the PDF needs; stores nothing.
db::Result<FinalizeSnapshot> begin_finalize(db::Connection& conn, const std::string& id);

// Allocates the number and stores status, number, issuer and PDF in one
// transaction. Answers nothing (and stores nothing) when the draft, the logo
// or the number changed since `begin_finalize`: the caller starts over.
db::Result<std::optional<Invoice>> complete_finalize(db::Connection& conn, const FinalizeSnapshot& snapshot,
                                                     const std::vector<std::uint8_t>& pdf, std::int64_t now);

// An issued invoice whose stored PDF is gone (a damaged or hand-edited file):
// its print model from the stored invoice, drawn as it was issued, with its
// number and the logo stored now. A draft answers that it has no PDF.
db::Result<pdf::PrintableInvoice> begin_redraw(db::Connection& conn, const std::string& id);

// Stores a redrawn PDF for an issued invoice that still has none; answers the
// invoice as stored.
db::Result<Invoice> store_redrawn_pdf(db::Connection& conn, const std::string& id,
                                      const std::vector<std::uint8_t>& pdf);

db::Result<void> set_paid(db::Connection& conn, const std::string& id, bool paid, std::int64_t now);
db::Result<void> void_invoice(db::Connection& conn, const std::string& id, std::int64_t now);
db::Result<void> delete_draft(db::Connection& conn, const std::string& id);
db::Result<void> delete_void(db::Connection& conn, const std::string& id);

}  // namespace invoices
