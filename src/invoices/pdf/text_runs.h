// Cutting an invoice text into what draws alike: characters of the
// compiled-in Noto Sans, placed by its own advances exactly as when it was
// the only face, and runs of the other characters shaped in an installed
// face (fallback_faces.h). Layout measures and the renderer draws the same
// cut, so what was measured is what is drawn. Right-to-left order comes
// from ICU's bidirectional algorithm, which the core already links: it
// reorders the measured pieces by their levels and leaves layout to us,
// where Pango would take over measuring and wrapping. Any thread, with that
// thread's fonts (the fallback faces are its unlocked cache).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "invoices/pdf/fallback_faces.h"
#include "invoices/pdf/fonts.h"

namespace invoices::pdf {

struct TextPiece {
  std::size_t begin = 0;  // characters of the text: [begin, end)
  std::size_t end = 0;
  // nullptr: one character drawn by Noto Sans (a box when no face has it).
  const FallbackFace* face = nullptr;
  RunLanguage language = RunLanguage::kOther;
  bool right_to_left = false;
  std::vector<ShapedGlyph> glyphs;  // a shaped run's glyphs, in drawing order
  float width = 0;                  // points
};

// True when Noto Sans draws every character as it always has: the text
// needs no fallback face and measures as the plain sum of advances.
bool noto_draws_all(const InvoiceFonts& fonts, bool bold, std::u32string_view text);

// The pieces of an already cleaned text at `size` points, in logical order.
std::vector<TextPiece> cut_text(const InvoiceFonts& fonts, bool bold, std::u32string_view text, float size);

// Whether any character reads right to left, so that the line must be
// reordered for drawing.
bool has_right_to_left(std::u32string_view text);

// Whether a paragraph reads right to left as a whole: its first strong
// character (ICU's base direction) is right to left. Such a paragraph is set
// flush right in its column; one without strong characters reads left to right.
bool right_to_left_paragraph(std::u32string_view text);

// Pieces in drawing order from the left, each with its bidirectional
// embedding level (odd: right to left). The line's direction is that of its
// first strong character, unless it continues a paragraph that reads right to
// left (`right_to_left_paragraph`), which sets it.
struct PlacedPiece {
  const TextPiece* piece = nullptr;
  int level = 0;
};
std::vector<PlacedPiece> visual_order(std::u32string_view text, const std::vector<TextPiece>& pieces,
                                      bool right_to_left_paragraph = false);

}  // namespace invoices::pdf
