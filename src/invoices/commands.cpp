/*
 * Carries out the invoice commands by leasing a connection, calling the database functions on it
 * and turning the result into JSON or bytes. Plain reads use the reading connection and changes
 * use the store's. Commands that draw a PDF work in stages: collect a printable under a lease,
 * draw it unlocked, then lease again if the result must be stored. TRY returns early on an error,
 * and the lease's destructor then unlocks. Changes to invoices end in changed(), which needs the
 * lease to be gone already.
 */
#include "invoices/commands.h"

#include "invoices/calendar_date.h"
#include "invoices/drafts.h"
#include "invoices/lifecycle.h"
#include "invoices/logo.h"
#include "invoices/pdf/render.h"
#include "invoices/pdf_files.h"
#include "invoices/records.h"
#include "util/try.h"

namespace invoices::commands {
namespace {

// Bounds the redrawing when the invoice keeps changing, so the command ends with an error instead
// of looping.
constexpr int kFinalizeAttempts = 3;

// A successful change: tell the windows once every lock is released.
JsonResult changed(const Access& access, nlohmann::ordered_json answer) {
  access.entries_changed();
  return answer;
}

}  // namespace

JsonResult list_invoices(const Access& access) {
  auto lease = TRY(access.lock_reader());
  // Qualified because the plain name would find this command instead of the query. The JSON is
  // built before the lease goes.
  return summaries_to_json(TRY(invoices::list_invoices(lease.conn())));
}

JsonResult get_invoice(const Access& access, const std::string& id) {
  auto lease = TRY(access.lock_reader());
  return invoice_to_json(TRY(load_invoice(lease.conn(), id)));
}

JsonResult quote_invoice(const Access& access, const DraftInput& draft) {
  auto lease = TRY(access.lock_reader());
  // Prices the draft as saving would need it, but stores nothing and notifies nobody.
  return invoice_to_json(TRY(validate_draft(lease.conn(), draft)));
}

JsonResult save_invoice_draft(const Access& access, const DraftInput& draft) {
  // Declared outside the block so that the lease can end before changed() runs.
  Invoice saved;
  {
    auto lease = TRY(access.lock_store());
    saved = TRY(save_draft(lease.conn(), draft, access.now_ms()));
  }
  return changed(access, invoice_to_json(saved));
}

JsonResult list_billable_entries(const Access& access, const std::string& client_id, std::uint64_t start_ms,
                                 std::uint64_t end_ms, const std::optional<std::string>& invoice_id) {
  auto lease = TRY(access.lock_reader());
  return billable_entries_to_json(
      TRY(query_billable_entries(lease.conn(), client_id, start_ms, end_ms, invoice_id)));
}

// Optimistic: the snapshot is taken under one lease and checked under another, with the drawing in
// between. An empty result from complete_finalize means the snapshot is out of date and starts
// another attempt; an error ends the command at once. If two attempts go stale and the third fits,
// the third PDF is the one kept.
JsonResult finalize_invoice(const Access& access, const std::string& id) {
  for (int attempt = 0; attempt < kFinalizeAttempts; ++attempt) {
    FinalizeSnapshot snapshot;
    {
      auto lease = TRY(access.lock_store());
      snapshot = TRY(begin_finalize(lease.conn(), id));
    }
    // The snapshot stays whole here, because complete_finalize still compares against it.
    auto pdf = TRY(pdf::render_invoice_pdf(snapshot.printable));
    std::optional<Invoice> finalized;
    {
      auto lease = TRY(access.lock_store());
      finalized = TRY(complete_finalize(lease.conn(), snapshot, pdf, access.now_ms()));
    }
    if (finalized) return changed(access, invoice_to_json(*finalized));
    // The draft, the logo or the number moved while the PDF was drawn: draw
    // it again from what is stored now.
  }
  return std::unexpected(std::string("The invoice changed while it was being finalized; try again"));
}

JsonResult set_invoice_paid(const Access& access, const std::string& id, bool paid) {
  {
    auto lease = TRY(access.lock_store());
    TRY(set_paid(lease.conn(), id, paid, access.now_ms()));
  }
  return changed(access, nullptr);
}

JsonResult void_invoice(const Access& access, const std::string& id) {
  {
    auto lease = TRY(access.lock_store());
    TRY(invoices::void_invoice(lease.conn(), id, access.now_ms()));
  }
  return changed(access, nullptr);
}

JsonResult delete_draft_invoice(const Access& access, const std::string& id) {
  {
    auto lease = TRY(access.lock_store());
    TRY(delete_draft(lease.conn(), id));
  }
  return changed(access, nullptr);
}

JsonResult delete_void_invoice(const Access& access, const std::string& id) {
  {
    auto lease = TRY(access.lock_store());
    TRY(delete_void(lease.conn(), id));
  }
  return changed(access, nullptr);
}

JsonResult get_invoice_profile(const Access& access) {
  auto lease = TRY(access.lock_reader());
  return profile_to_json(TRY(read_profile(lease.conn(), local_year())));
}

JsonResult update_invoice_profile(const Access& access, const ProfileInput& profile) {
  // One lease covers the update and the read back, so the answer is the profile just written and
  // no other holder of this lock can come between.
  auto lease = TRY(access.lock_store());
  // Read once, so both calls below use the same year even when the command runs across New Year.
  const int year = local_year();
  TRY(update_profile(lease.conn(), profile, access.now_ms(), year));
  return profile_to_json(TRY(read_profile(lease.conn(), year)));
}

BytesResult get_invoice_logo(const Access& access) {
  auto lease = TRY(access.lock_reader());
  auto logo = TRY(read_logo(lease.conn()));
  // A missing logo is a success with no bytes, not an error.
  return logo ? std::move(*logo) : std::vector<std::uint8_t>{};
}

JsonResult set_invoice_logo(const Access& access, const std::vector<std::uint8_t>* raw_body) {
  if (!raw_body) return std::unexpected(std::string("Expected the logo image bytes"));
  // A poisoned store answers before the file is looked at, as it would if the
  // lock were held throughout; the decoding itself runs unlocked.
  TRY(access.lock_store());
  // The earlier lease was dropped at the end of its own statement, so the lock below does not wait
  // on this same thread. A file that fails to decode leaves the stored logo as it was.
  LogoImage logo = TRY(prepare_logo(*raw_body));
  auto lease = TRY(access.lock_store());
  TRY(store_logo(lease.conn(), logo.png, access.now_ms()));
  return nullptr;
}

JsonResult clear_invoice_logo(const Access& access) {
  auto lease = TRY(access.lock_store());
  TRY(clear_logo(lease.conn(), access.now_ms()));
  return nullptr;
}

BytesResult render_invoice_preview(const Access& access, const DraftInput& draft) {
  // Filled under the lease and drawn after it. Nothing is stored, so no later check is needed.
  pdf::PrintableInvoice printable;
  {
    auto lease = TRY(access.lock_reader());
    printable = TRY(prepare_draft_printable(lease.conn(), draft));
  }
  return pdf::render_invoice_pdf(std::move(printable));
}

BytesResult get_invoice_pdf(const Access& access, const std::string& id) {
  auto lease = TRY(access.lock_reader());
  return read_invoice_pdf(lease.conn(), id);
}

// Reads through the reading connection and writes through the store's. No lease spans the drawing,
// so the invoice can change in between; only the id and the new bytes go to store_redrawn_pdf.
JsonResult redraw_invoice_pdf(const Access& access, const std::string& id) {
  pdf::PrintableInvoice printable;
  {
    auto lease = TRY(access.lock_reader());
    printable = TRY(begin_redraw(lease.conn(), id));
  }
  auto bytes = TRY(pdf::render_invoice_pdf(std::move(printable)));
  Invoice stored;
  {
    auto lease = TRY(access.lock_store());
    stored = TRY(store_redrawn_pdf(lease.conn(), id, bytes));
  }
  return changed(access, invoice_to_json(stored));
}

JsonResult export_invoice_pdf(const Access& access, const std::optional<std::string>& id,
                              const std::optional<DraftInput>& draft, const ChooseSavePath& choose_path) {
  PdfBytes bytes;
  std::string suggested;
  // Held in an optional so that each path can let go at its own moment.
  std::optional<Lease> lease(TRY(access.lock_reader()));
  if (id) {
    // The name and the bytes are read under the same lease.
    Invoice invoice = TRY(load_invoice(lease->conn(), *id));
    suggested = export_file_name(invoice.number, invoice.client_name);
    bytes = TRY(read_invoice_pdf(lease->conn(), *id));
  } else if (draft) {
    auto printable = TRY(prepare_draft_printable(lease->conn(), *draft));
    // The printable holds what the drawing needs, so the lock goes before the slow part.
    lease.reset();
    bytes = TRY(pdf::render_invoice_pdf(std::move(printable)));
    // A draft has no number yet, so the suggested name is built from the bill-to name as typed.
    suggested = export_file_name(std::nullopt, draft->bill_to_name);
  } else {
    return std::unexpected(std::string("Nothing to export"));
  }
  // Releases the lease on the path with an id; after a draft it is already empty and this does
  // nothing.
  lease.reset();
  // The dialog waits for the user with no lock held.
  auto chosen = TRY(choose_path(suggested));
  // Cancelling is a success with a null answer, and no file is written.
  if (!chosen) return nullptr;
  auto written = TRY(write_export_file(*chosen, bytes));
  return written.string();
}

}  // namespace invoices::commands
