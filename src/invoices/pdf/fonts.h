// The two invoice faces (regular and bold Noto Sans compiled into the
// program) with the metrics that layout measures text by: the character map
// and every glyph's horizontal advance, and the installed faces found for
// characters Noto Sans cannot show. Parsed once per thread on first use and
// kept for the thread's life; a render shares them by reference, on the
// thread that loaded them (the fallback faces are a cache without a lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _cairo_font_face;

namespace invoices::pdf {

class FallbackFaces;

struct FaceMetrics {
  std::uint16_t units_per_em = 1000;
  bool has_space = false;
  std::uint16_t space_advance = 0;
  std::vector<std::uint16_t> bmp_glyphs;                      // glyph of each BMP character, 0 when none
  std::unordered_map<char32_t, std::uint32_t> astral_glyphs;  // characters above U+FFFF
  std::vector<std::uint16_t> advances;                        // horizontal advance of each glyph

  std::uint32_t glyph_of(char32_t c) const;
  // The advance layout uses for a character, in font units.
  std::uint16_t advance_of(char32_t c) const;
  // The glyph drawn for a character: white space without a glyph of its own
  // is drawn as a space, as it is measured.
  std::uint32_t drawn_glyph_of(char32_t c) const;
};

struct InvoiceFonts {
  FaceMetrics regular;
  FaceMetrics bold;
  _cairo_font_face* regular_face = nullptr;
  _cairo_font_face* bold_face = nullptr;
  // Filled as texts ask for faces; a cache, so usable through a const set.
  std::unique_ptr<FallbackFaces> fallback;

  InvoiceFonts() = default;
  InvoiceFonts(const InvoiceFonts&) = delete;
  InvoiceFonts& operator=(const InvoiceFonts&) = delete;
  ~InvoiceFonts();

  const FaceMetrics& metrics(bool bold_face) const { return bold_face ? bold : regular; }
  _cairo_font_face* face(bool bold_face) const { return bold_face ? this->bold_face : regular_face; }
};

// The white-space characters that measure as the space advance.
bool is_layout_space(char32_t c);

// The calling thread's fonts; nullptr when the bundled data do not parse (the
// failure is kept, later calls do not parse again).
std::shared_ptr<const InvoiceFonts> load_fonts();

// Parses faces from other bytes; for tests of the failure path.
std::shared_ptr<const InvoiceFonts> parse_fonts(std::string_view regular, std::string_view bold);

}  // namespace invoices::pdf
