// Invoice PDFs handed to the user: drafts drawn fresh (never stored), the PDF
// stored at finalization read back unchanged, the suggested file name, and
// writing an export through an exclusively created temporary file and a
// rename. Readers take the connection their caller has locked.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoices/draft.h"
#include "invoices/pdf/printable.h"
#include "util/result.h"
#include "util/sqlite.h"

namespace invoices {

using PdfBytes = std::vector<std::uint8_t>;

// The print model of a draft: validated and priced as a quote is, with the
// issuer's current logo and no number. Needs the connection; drawing it does not.
db::Result<pdf::PrintableInvoice> prepare_draft_printable(db::Connection& conn, const DraftInput& draft);

// Both steps at once, for callers that may hold their lock while drawing.
db::Result<PdfBytes> render_draft_pdf(db::Connection& conn, const DraftInput& draft);

// The PDF stored at finalization: "This invoice has not been finalized, so it
// has no PDF" for a draft, "Invoice not found" for anything else.
db::Result<PdfBytes> read_invoice_pdf(db::Connection& conn, const std::string& id);

// INV-2026-0012-Müller-Söhne-GmbH.pdf, Draft-Acme-Inc.pdf, Draft-invoice.pdf.
std::string export_file_name(const std::optional<std::string>& number, std::string_view name);

// Writes the bytes to the chosen path ("pdf" added when it has no
// extension) through "{path}.hourlark-tmp"-style temporary file and a
// rename; answers the path written, or "Could not save the PDF: {}".
util::Result<std::filesystem::path, std::string> write_export_file(std::filesystem::path target,
                                                                   const PdfBytes& bytes);

}  // namespace invoices
