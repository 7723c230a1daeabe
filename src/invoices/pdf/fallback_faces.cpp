/*
 * Finds, opens and shapes installed fonts for single characters. face_for answers from a map keyed
 * by character, weight and language; on a miss it asks fontconfig for the best face, opens that
 * file once for HarfBuzz (to measure) and for FreeType and cairo (to draw), and checks that the
 * glyph is there. Failures are stored as nullptr in both maps, so neither the search nor the
 * opening is repeated. shape then sets runs in such a face, with the same language tags as the
 * search.
 */
#include "invoices/pdf/fallback_faces.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <mutex>
#include <optional>

#include "invoices/pdf/ft_faces.h"

namespace invoices::pdf {
namespace {

struct Installed {
  std::string file;
  int index = 0;
  std::string family;
};

const char* language_tag(RunLanguage language) {
  switch (language) {
    case RunLanguage::kChinese:
      return "zh-cn";
    case RunLanguage::kJapanese:
      return "ja";
    case RunLanguage::kKorean:
      return "ko";
    case RunLanguage::kArabic:
      return "ar";
    case RunLanguage::kEmoji:
      return "und-zsye";
    case RunLanguage::kOther:
      break;
  }
  // Set always, so that the machine's locale never changes the face chosen.
  return "en";
}

std::string pattern_string(FcPattern* p, const char* object) {
  // The string found belongs to the pattern, so it is copied out before the pattern or its font
  // set is destroyed.
  FcChar8* value = nullptr;
  return FcPatternGetString(p, object, 0, &value) == FcResultMatch ? reinterpret_cast<const char*>(value)
                                                                   : std::string();
}

// Outline fonts only: cairo embeds TrueType and CFF outlines (and colour
// bitmaps in TrueType tables) as subsets, which bitmap formats are not.
bool is_embeddable(FcPattern* font) {
  const std::string format = pattern_string(font, FC_FONTFORMAT);
  return format == "TrueType" || format == "CFF";
}

bool is_colour(FcPattern* font) {
  FcBool colour = FcFalse;
  return FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour;
}

// Of the installed faces that have `c`, the best Noto Sans family for the
// language and weight, else any Noto family, else the best face at all; for
// emoji, the best colour face first.
std::optional<Installed> find_installed(char32_t c, bool bold, RunLanguage language) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // The result of the first call is kept: when fontconfig cannot start, each later search ends
  // here too.
  static const bool ready = FcInit() == FcTrue;
  if (!ready) return std::nullopt;

  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  // The pattern keeps its own reference to the set, so ours goes at once; the language set below
  // is treated alike.
  FcCharSetDestroy(wanted);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Noto Sans"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcLangSet* languages = FcLangSetCreate();
  FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(language_tag(language)));
  FcPatternAddLangSet(pattern, FC_LANG, languages);
  FcLangSetDestroy(languages);
  // FcFontSort expects both substitutions to have been made, first the configuration's rules and
  // then the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off. Trimming drops faces that add no characters to those ranked before
  // them, and one of those could be the only face the loop below accepts.
  FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!sorted) return std::nullopt;

  std::optional<Installed> colour, noto_sans, noto, any;
  for (int i = 0; i < sorted->nfont && !noto_sans && !colour; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcCharSet* has = nullptr;
    // Sorting ranks faces but does not filter them, so a face without the character can stand
    // first. The set read here belongs to the font and is not freed.
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c))
      continue;
    if (!is_embeddable(font)) continue;
    int index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    Installed found{pattern_string(font, FC_FILE), index, pattern_string(font, FC_FAMILY)};
    if (found.file.empty()) continue;
    // Faces come best first, so the first one of each kind is kept. A Noto Sans or an emoji colour
    // face ends the loop; the two lesser kinds are only remembered in case neither turns up.
    if (language == RunLanguage::kEmoji && is_colour(font))
      colour = found;
    else if (found.family.starts_with("Noto Sans"))
      noto_sans = found;
    else if (!noto && found.family.starts_with("Noto"))
      noto = found;
    else if (!any)
      any = found;
  }
  FcFontSetDestroy(sorted);
  if (colour) return colour;
  return noto_sans ? noto_sans : noto ? noto : any;
}

}  // namespace

// The HarfBuzz font holds the last reference to its face and file data, so destroying it frees
// them too. Cairo counts references and may keep its face longer.
FallbackFace::~FallbackFace() {
  if (font) hb_font_destroy(font);
  if (cairo_face) cairo_font_face_destroy(cairo_face);
}

bool FallbackFace::has_glyph(char32_t c) const {
  // Glyph 0 is the font's missing-glyph box, so it counts as not found.
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
}

FallbackFaces::FallbackFaces() = default;
// Frees the faces that face_for handed out; no pointer from it may be used afterwards.
FallbackFaces::~FallbackFaces() = default;

const FallbackFace* FallbackFaces::face_for(char32_t c, bool bold, RunLanguage language) {
  // The language is part of the key because one character can need a different face in each: a Han
  // character asked for in Chinese and then in Japanese makes two lookups, and repeats make none.
  const auto key = std::tuple{c, bold, language};
  if (auto it = by_character_.find(key); it != by_character_.end()) return it->second;
  ++lookups_;
  const FallbackFace* face = nullptr;
  if (auto installed = find_installed(c, bold, language))
    face = open(installed->file, installed->index, installed->family);
  // The file itself has the last word over fontconfig's character set. The face stays in by_file_
  // for other characters.
  if (face && !face->has_glyph(c)) face = nullptr;
  by_character_.emplace(key, face);
  return face;
}

const FallbackFace* FallbackFaces::open(const std::string& file, int index, const std::string& family) {
  // The entry is made before anything is opened, so each failure return below leaves a null in it.
  // Characters that resolve to the same file and index share one face, whose address stays fixed
  // as the map grows.
  auto [it, inserted] = by_file_.try_emplace({file, index});
  if (!inserted) return it->second.get();  // null when it failed to open before
  if (!library_) library_ = make_ft_library();
  if (!library_) return nullptr;

  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return nullptr;
  FT_Face ft_face = nullptr;
  {
    std::lock_guard lock(library_->mutex);
    if (FT_New_Face(library_->lib, file.c_str(), index, &ft_face) != 0) ft_face = nullptr;
  }
  if (!ft_face) {
    hb_blob_destroy(blob);
    return nullptr;
  }
  const int load_flags = FT_LOAD_NO_HINTING | (FT_HAS_COLOR(ft_face) ? FT_LOAD_COLOR : 0);
  // Named instances of variable fonts keep their number in the upper bits.
  hb_face_t* hb_face = hb_face_create(blob, static_cast<unsigned>(index) & 0xFFFFu);
  // The HarfBuzz face has its own reference to the file data, as the font has to the face further
  // down.
  hb_blob_destroy(blob);
  auto face = std::make_unique<FallbackFace>();
  face->family = family;
  face->units_per_em = hb_face_get_upem(hb_face);
  face->font = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  // Owns ft_face from here on, even when it fails, so it must not be freed here again.
  face->cairo_face = make_cairo_face(library_, ft_face, load_flags);
  if (!face->cairo_face || face->units_per_em == 0) return nullptr;
  it->second = std::move(face);
  return it->second.get();
}

std::vector<ShapedGlyph> FallbackFaces::shape(const FallbackFace& face, std::u32string_view text,
                                              std::size_t begin, std::size_t end, bool right_to_left,
                                              RunLanguage language) const {
  hb_buffer_t* buffer = hb_buffer_create();
  static_assert(sizeof(char32_t) == sizeof(std::uint32_t));
  // Takes an offset and a length, not an end: begin 3 and end 6 give 3 and 3. Clusters count from
  // the start of `text`, so this run yields 3 to 5.
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                      static_cast<int>(text.size()), static_cast<unsigned>(begin),
                      static_cast<int>(end - begin));
  hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_language(buffer, hb_language_from_string(language_tag(language), -1));
  // Fills in only what is still unset, here the script, so direction and language must be set
  // before it.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.font, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ShapedGlyph> glyphs(count);
  for (unsigned i = 0; i < count; ++i) {
    // After shaping, `codepoint` holds a glyph index, no longer a character. Positions are in font
    // units because the font's scale was left at its default, the units per em.
    glyphs[i] = ShapedGlyph{infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                            positions[i].y_offset, infos[i].cluster};
  }
  hb_buffer_destroy(buffer);
  return glyphs;
}

}  // namespace invoices::pdf
