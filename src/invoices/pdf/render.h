// Draws an invoice's print model as a PDF: US Letter pages, the fixed layout,
// Noto Sans embedded as subsets (and, for text it cannot show, subsets of
// the installed faces found for it, right-to-left runs in visual order),
// compressed streams, and document dates fixed at 1970-01-01 so that the
// same model always gives the same bytes on the same machine. Called on the
// invoice worker (and by tests on any thread); takes no lock but the one
// around fontconfig, and touches no shared state but the calling thread's
// fonts.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "invoices/pdf/layout.h"
#include "invoices/pdf/printable.h"
#include "util/result.h"

namespace invoices::pdf {

util::Result<std::vector<std::uint8_t>, std::string> render_invoice_pdf(PrintableInvoice printable);

// Replays laid-out pages into a PDF (the logo pixels as 8-bit RGBA rows).
struct LogoPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
util::Result<std::vector<std::uint8_t>, std::string> write_pdf(const std::vector<LayoutPage>& pages,
                                                               const InvoiceFonts& fonts,
                                                               const std::string& title,
                                                               const LogoPixels* logo);

// Decodes a PNG or JPEG logo for drawing: "The logo image is empty" or
// "Could not decode the logo image: {}".
util::Result<LogoPixels, std::string> decode_logo(const std::vector<std::uint8_t>& bytes);

}  // namespace invoices::pdf
