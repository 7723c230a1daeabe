/*
 * Turns font bytes into the faces that cairo draws with and the tables that layout measures with,
 * both taken from the same FreeType face. Parsing gives a complete set or nullptr: a failure in
 * either face drops what was built before it. load_fonts keeps the outcome, good or bad, in a slot
 * of the calling thread, and the lookups only read tables that parsing has filled.
 */
#include "invoices/pdf/fonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <optional>

#include "invoices/pdf/fallback_faces.h"
#include "invoices/pdf/ft_faces.h"

namespace invoices::pdf {
namespace font_data {
extern const unsigned char noto_sans_regular_bytes[];
extern const std::size_t noto_sans_regular_size;
extern const unsigned char noto_sans_bold_bytes[];
extern const std::size_t noto_sans_bold_size;
}  // namespace font_data

namespace {

bool read_metrics(FT_Face face, FaceMetrics& m) {
  if (!FT_IS_SFNT(face) || face->units_per_EM == 0) return false;
  m.units_per_em = face->units_per_EM;
  // Sized for the whole plane, so that glyph_of can index it without a bounds check.
  m.bmp_glyphs.assign(0x10000, 0);
  FT_UInt gid = 0;
  FT_ULong c = FT_Get_First_Char(face, &gid);
  // FreeType reports glyph 0 when the character map has no further entry, which also ends the loop
  // at once for an empty map.
  while (gid != 0) {
    if (c < 0x10000)
      m.bmp_glyphs[c] = static_cast<std::uint16_t>(gid);
    else
      m.astral_glyphs.emplace(static_cast<char32_t>(c), gid);
    c = FT_Get_Next_Char(face, c, &gid);
  }
  auto count = static_cast<FT_UInt>(face->num_glyphs);
  m.advances.assign(count, 0);
  for (FT_UInt g = 0; g < count; ++g) {
    FT_Fixed adv = 0;
    // Unscaled advances are in font units; a glyph whose advance cannot be read keeps 0.
    if (FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &adv) == 0) m.advances[g] = static_cast<std::uint16_t>(adv);
  }
  if (FT_UInt space = FT_Get_Char_Index(face, ' '); space != 0) {
    m.has_space = true;
    m.space_advance = m.advances[space];
  }
  return true;
}

// A face for cairo that owns its FreeType face; nullptr on failure.
cairo_font_face_t* make_face(const std::shared_ptr<FtLibrary>& library, std::string_view bytes,
                             FaceMetrics& metrics) {
  // FreeType reads from `bytes` without copying them, so they must outlive the face.
  FT_Face face = nullptr;
  {
    std::lock_guard lock(library->mutex);
    if (FT_New_Memory_Face(library->lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
      return nullptr;
    }
  }
  if (!read_metrics(face, metrics)) {
    std::lock_guard lock(library->mutex);
    FT_Done_Face(face);
    return nullptr;
  }
  return make_cairo_face(library, face, FT_LOAD_NO_HINTING);
}

}  // namespace

bool is_layout_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::uint32_t FaceMetrics::glyph_of(char32_t c) const {
  if (c < 0x10000) return bmp_glyphs[c];
  auto it = astral_glyphs.find(c);
  return it == astral_glyphs.end() ? 0 : it->second;
}

std::uint16_t FaceMetrics::advance_of(char32_t c) const {
  // Each layout space measures as U+0020 does, even a wide one such as U+3000. Without a space
  // glyph it takes a quarter of the em, 250 units of 1000.
  if (is_layout_space(c)) return has_space ? space_advance : static_cast<std::uint16_t>(units_per_em / 4);
  std::uint32_t g = glyph_of(c);
  // A character without a glyph gets the advance of glyph 0, the glyph that drawn_glyph_of returns
  // for it.
  return g < advances.size() ? advances[g] : 0;
}

std::uint32_t FaceMetrics::drawn_glyph_of(char32_t c) const {
  std::uint32_t g = glyph_of(c);
  if (g == 0 && is_layout_space(c)) return glyph_of(U' ');
  return g;
}

InvoiceFonts::~InvoiceFonts() {
  if (regular_face) cairo_font_face_destroy(regular_face);
  if (bold_face) cairo_font_face_destroy(bold_face);
}

std::shared_ptr<const InvoiceFonts> parse_fonts(std::string_view regular, std::string_view bold) {
  auto library = make_ft_library();
  if (!library) return nullptr;
  auto fonts = std::make_shared<InvoiceFonts>();
  fonts->regular_face = make_face(library, regular, fonts->regular);
  if (!fonts->regular_face) return nullptr;
  fonts->bold_face = make_face(library, bold, fonts->bold);
  if (!fonts->bold_face) return nullptr;
  fonts->fallback = std::make_unique<FallbackFaces>();
  return fonts;
}

std::shared_ptr<const InvoiceFonts> load_fonts() {
  // An empty slot means not parsed yet, and a slot holding nullptr means that parsing failed; a
  // plain pointer could not tell the two apart.
  thread_local std::optional<std::shared_ptr<const InvoiceFonts>> slot;
  if (!slot) {
    slot = parse_fonts(std::string_view(reinterpret_cast<const char*>(font_data::noto_sans_regular_bytes),
                                        font_data::noto_sans_regular_size),
                       std::string_view(reinterpret_cast<const char*>(font_data::noto_sans_bold_bytes),
                                        font_data::noto_sans_bold_size));
  }
  return *slot;
}

}  // namespace invoices::pdf
