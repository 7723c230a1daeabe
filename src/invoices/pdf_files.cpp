/*
 * Supplies the bytes of an invoice PDF, drawn anew from a draft or read from the invoice's row,
 * and puts them on disk under a name built from the invoice. Database work for a draft ends once
 * its print model is ready, and drawing starts from that model alone. Failures travel back as text
 * meant for the user.
 */
#include "invoices/pdf_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "activity/column_read.h"
#include "invoices/pdf/render.h"
#include "invoices/profile.h"
#include "invoices/text.h"
#include "util/files.h"
#include "util/os_error.h"
#include "util/try.h"

namespace invoices {

namespace column = activity::column;

namespace {

std::unexpected<std::string> save_failed(std::string_view reason) {
  return std::unexpected(fmt::format("Could not save the PDF: {}", reason));
}

using util::os_error_text;

// Letters and digits stay; every run of anything else becomes one "-", with
// none at either end; at most 40 characters.
std::string clean_file_name_part(std::string_view name) {
  std::u32string out;
  // Remembers a gap until the next kept character arrives, so a run yields one "-" and a gap at
  // the end of the name yields none. In "Müller & Söhne" the space, "&" and space set it three
  // times, and one "-" is written before the "S".
  bool separator = false;
  for (char32_t c : text::to_u32(name)) {
    const auto u = static_cast<UChar32>(c);
    const auto type = static_cast<UCharCategory>(u_charType(u));
    const bool keep = u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
                      type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    if (!keep) {
      // With nothing kept so far the gap is a leading one and is forgotten.
      separator = !out.empty();
      continue;
    }
    if (separator) out.push_back(U'-');
    separator = false;
    out.push_back(c);
  }
  // The limit counts code points before encoding, so the cut cannot split a UTF-8 sequence; "ü"
  // counts as one, and so does each "-".
  if (out.size() > 40) out.resize(40);
  return text::to_utf8(out);
}

}  // namespace

db::Result<pdf::PrintableInvoice> prepare_draft_printable(db::Connection& conn, const DraftInput& draft) {
  Invoice priced = TRY(validate_draft(conn, draft));
  auto logo = TRY(read_logo(conn));
  return pdf::prepare_printable(priced, std::move(logo), std::nullopt);
}

db::Result<PdfBytes> render_draft_pdf(db::Connection& conn, const DraftInput& draft) {
  auto printable = TRY(prepare_draft_printable(conn, draft));
  return pdf::render_invoice_pdf(std::move(printable));
}

db::Result<PdfBytes> read_invoice_pdf(db::Connection& conn, const std::string& id) {
  auto not_found = [] { return std::unexpected(std::string(kInvoiceNotFound)); };
  auto st = conn.query("SELECT pdf, status FROM invoices WHERE id = ?1", id);
  // A failed query, a failed step and an absent row all get the same answer.
  if (!st) return not_found();
  auto row = st->step();
  if (!row || !*row) return not_found();
  auto pdf = column::optional_blob(*st, 0);
  auto status = column::text(*st, 1);
  if (!pdf || !status) return not_found();
  // The outer level tells whether the column could be read, the inner one whether it holds a PDF.
  // With none stored, the status picks the message.
  if (!*pdf)
    return std::unexpected(
        std::string(*status == word(InvoiceStatus::Draft) ? kNotFinalizedNoPdf : kIssuedPdfMissing));
  return std::move(**pdf);
}

std::string export_file_name(const std::optional<std::string>& number, std::string_view name) {
  std::string cleaned = clean_file_name_part(name);
  // The number is used as it is; only the name is cleaned. A name with nothing left, such as
  // "&&&", drops the joining "-" as well: INV-2026-0012.pdf.
  if (number) return cleaned.empty() ? *number + ".pdf" : fmt::format("{}-{}.pdf", *number, cleaned);
  return cleaned.empty() ? "Draft-invoice.pdf" : fmt::format("Draft-{}.pdf", cleaned);
}

util::Result<std::filesystem::path, std::string> write_export_file(std::filesystem::path target,
                                                                   const PdfBytes& bytes) {
  if (!target.has_extension()) target.replace_extension("pdf");
  std::filesystem::path temp = target;
  // Invoice.pdf gives Invoice.pdf.hourlark-tmp in the same folder, so the rename stays within one
  // file system and can replace the target in one step.
  temp.replace_extension("pdf.hourlark-tmp");

  // Created exclusively, so that the bytes never go through a file or link
  // that someone else put there; a leftover of an interrupted export of our
  // own is removed first (unlinking never follows a link).
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto written = util::write_new_file(temp, data, 0600, true);
  // Only an existing file is worth a second try, and there is just one: if the name is taken
  // again, the export fails.
  if (!written && written.error() == EEXIST) {
    ::unlink(temp.c_str());
    written = util::write_new_file(temp, data, 0600, true);
  }
  if (!written) return save_failed(os_error_text(written.error()));
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno and the message would then give the wrong
    // reason.
    const int err = errno;
    ::unlink(temp.c_str());
    return save_failed(os_error_text(err));
  }
  return target;
}

}  // namespace invoices
