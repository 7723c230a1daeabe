// Measuring and wrapping invoice texts by summed glyph advances: Noto Sans's
// characters one table lookup each, with no kerning or shaping; runs of
// other scripts by the advances of their shaped glyphs (text_runs.h). What
// is measured is exactly what the renderer draws. Any thread, with the
// fonts it loaded (their fallback faces are its cache).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "invoices/pdf/fonts.h"

namespace invoices::pdf {

// Tabs become spaces; line feeds stay; other control characters (below
// U+0020 and U+007F..U+009F) are removed.
std::u32string clean_text(std::string_view text);
std::u32string clean_text(std::u32string_view text);

// Width in points of already cleaned text: the sum of size x advance / em,
// in single precision, character by character (a shaped run adds its whole
// width at its place).
float text_width(const InvoiceFonts& fonts, bool bold, std::u32string_view cleaned, float size);
float text_width(const InvoiceFonts& fonts, bool bold, std::string_view text, float size);

// Lines of at most max_width points; words that do not fit alone are broken
// between characters. Always at least one (possibly empty) line.
std::vector<std::u32string> wrap_text(const InvoiceFonts& fonts, bool bold, std::string_view text,
                                      float max_width, float size);

// wrap_text's lines, each marked with the direction of the paragraph (the
// text between line feeds) it belongs to, for aligning it in its column.
struct WrappedLine {
  std::u32string text;
  bool right_to_left = false;
};
std::vector<WrappedLine> wrap_paragraphs(const InvoiceFonts& fonts, bool bold, std::string_view text,
                                         float max_width, float size);

}  // namespace invoices::pdf
