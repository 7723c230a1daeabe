// Measuring and wrapping invoice texts by summed glyph advances, one table
// lookup per character, with no kerning or shaping: what is measured is
// exactly what the renderer draws. Pure; any thread holding fonts.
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
// in single precision, character by character.
float text_width(const InvoiceFonts& fonts, bool bold, std::u32string_view cleaned, float size);
float text_width(const InvoiceFonts& fonts, bool bold, std::string_view text, float size);

// Lines of at most max_width points; words that do not fit alone are broken
// between characters. Always at least one (possibly empty) line.
std::vector<std::u32string> wrap_text(const InvoiceFonts& fonts, bool bold, std::string_view text,
                                      float max_width, float size);

}  // namespace invoices::pdf
