#include "invoices/pdf/text_runs.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <optional>

namespace invoices::pdf {
namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;

float noto_width(const FaceMetrics& m, char32_t c, float size) {
  return size * static_cast<float>(m.advance_of(c)) / static_cast<float>(m.units_per_em);
}

bool asks_for_emoji(std::u32string_view text, std::size_t i) {
  return i + 1 < text.size() && text[i + 1] == kEmojiPresentation;
}

bool noto_has(const FaceMetrics& m, std::u32string_view text, std::size_t i) {
  const char32_t c = text[i];
  if (is_layout_space(c)) return true;
  return m.glyph_of(c) != 0 && !asks_for_emoji(text, i);
}

// Marks, joiners, variation selectors, skin tones and tags belong to the
// character before them and are shaped with it.
bool attaches(char32_t c) {
  if (c == 0x200C || c == 0x200D) return true;
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  if ((c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)) return true;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// The text in UTF-16 for ICU; `first_unit[i]` becomes the index of
// character i's first code unit.
std::u16string to_utf16(std::u32string_view text, std::vector<std::size_t>& first_unit) {
  std::u16string utf16;
  for (std::size_t i = 0; i < text.size(); ++i) {
    first_unit[i] = utf16.size();
    const char32_t c = text[i];
    if (c >= 0x10000) {
      utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(static_cast<char16_t>(c));
    }
  }
  return utf16;
}

enum class Flow { kNeutral, kLeftToRight, kRightToLeft, kNumber };

Flow flow_of(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
      return Flow::kLeftToRight;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Flow::kRightToLeft;
    case U_EUROPEAN_NUMBER:
    case U_ARABIC_NUMBER:
      return Flow::kNumber;
    default:
      return Flow::kNeutral;
  }
}

// Han characters take the regional forms of the language their neighbours
// show: Japanese beside kana, Korean beside Hangul, Chinese otherwise.
RunLanguage han_language(std::u32string_view run) {
  bool kana = false, hangul = false;
  for (char32_t c : run) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    kana = kana || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
    hangul = hangul || script == USCRIPT_HANGUL;
  }
  return kana ? RunLanguage::kJapanese : hangul ? RunLanguage::kKorean : RunLanguage::kChinese;
}

// The language a character asks for by its own script, or nothing for
// characters that scripts share (digits, punctuation).
std::optional<RunLanguage> own_language(std::u32string_view text, std::size_t i, RunLanguage han) {
  const char32_t c = text[i];
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) || asks_for_emoji(text, i))
    return RunLanguage::kEmoji;
  UErrorCode status = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(c), &status)) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
      return std::nullopt;
    case USCRIPT_HAN:
      return han;
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
      return RunLanguage::kJapanese;
    case USCRIPT_HANGUL:
      return RunLanguage::kKorean;
    case USCRIPT_ARABIC:
      return RunLanguage::kArabic;
    default:
      return RunLanguage::kOther;
  }
}

// The language of each character of a run: shared characters take their
// neighbours', so that Arabic digits and CJK punctuation come from the face
// of the text around them.
std::vector<RunLanguage> languages_of(std::u32string_view text, std::size_t begin, std::size_t end) {
  const RunLanguage han = han_language(text.substr(begin, end - begin));
  std::vector<std::optional<RunLanguage>> own(end - begin);
  for (std::size_t i = begin; i < end; ++i) own[i - begin] = own_language(text, i, han);
  // Leading shared characters go with the run's first own language; a run
  // of shared characters alone (Arabic-Indic digits) with the script they
  // are used in.
  std::optional<RunLanguage> current;
  for (const auto& l : own) {
    if (l) {
      current = l;
      break;
    }
  }
  if (!current && uscript_hasScript(static_cast<UChar32>(text[begin]), USCRIPT_ARABIC))
    current = RunLanguage::kArabic;
  if (!current && uscript_hasScript(static_cast<UChar32>(text[begin]), USCRIPT_HAN)) current = han;
  std::vector<RunLanguage> out(own.size(), RunLanguage::kOther);
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (own[i]) current = own[i];
    if (current) out[i] = *current;
  }
  return out;
}

TextPiece noto_piece(const FaceMetrics& m, std::u32string_view text, std::size_t i, float size) {
  TextPiece piece;
  piece.begin = i;
  piece.end = i + 1;
  piece.width = noto_width(m, text[i], size);
  return piece;
}

// Cuts text[begin, end), characters Noto Sans lacks, into runs of one face,
// one language and one direction, and shapes each.
void cut_foreign(const InvoiceFonts& fonts, bool bold, std::u32string_view text, std::size_t begin,
                 std::size_t end, float size, std::vector<TextPiece>& out) {
  FallbackFaces& faces = *fonts.fallback;
  const std::vector<RunLanguage> languages = languages_of(text, begin, end);
  std::size_t k = begin;
  while (k < end) {
    const RunLanguage language = languages[k - begin];
    const FallbackFace* face = faces.face_for(text[k], bold, language);
    if (!face) {
      out.push_back(noto_piece(fonts.metrics(bold), text, k, size));
      ++k;
      continue;
    }
    Flow flow = flow_of(text[k]);
    std::size_t e = k + 1;
    for (; e < end; ++e) {
      const char32_t c = text[e];
      if (attaches(c)) continue;
      const Flow next = flow_of(c);
      if (next != Flow::kNeutral && flow != Flow::kNeutral && next != flow) break;
      if (languages[e - begin] != language) break;
      // A run stays in its face while the face has the characters, so that
      // digits and punctuation match the text around them.
      if (!face->has_glyph(c)) break;
      if (flow == Flow::kNeutral) flow = next;
    }
    TextPiece piece;
    piece.begin = k;
    piece.end = e;
    piece.face = face;
    piece.language = language;
    piece.right_to_left = flow == Flow::kRightToLeft;
    piece.glyphs = faces.shape(*face, text.substr(begin, end - begin), k - begin, e - begin,
                               piece.right_to_left, language);
    std::int64_t advance = 0;
    for (auto& g : piece.glyphs) {
      g.cluster += static_cast<std::uint32_t>(begin);
      advance += g.x_advance;
    }
    piece.width = size * static_cast<float>(advance) / static_cast<float>(face->units_per_em);
    out.push_back(std::move(piece));
    k = e;
  }
}

}  // namespace

bool noto_draws_all(const InvoiceFonts& fonts, bool bold, std::u32string_view text) {
  const FaceMetrics& m = fonts.metrics(bold);
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!noto_has(m, text, i)) return false;
  return true;
}

std::vector<TextPiece> cut_text(const InvoiceFonts& fonts, bool bold, std::u32string_view text, float size) {
  const FaceMetrics& m = fonts.metrics(bold);
  std::vector<TextPiece> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (noto_has(m, text, i)) {
      out.push_back(noto_piece(m, text, i, size));
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && (!noto_has(m, text, j) || attaches(text[j]))) ++j;
    cut_foreign(fonts, bold, text, i, j, size, out);
    i = j;
  }
  return out;
}

bool has_right_to_left(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
      case U_RIGHT_TO_LEFT_ISOLATE:
        return true;
      default:
        return false;
    }
  });
}

bool right_to_left_paragraph(std::u32string_view text) {
  if (!has_right_to_left(text)) return false;
  std::vector<std::size_t> first_unit(text.size());
  const std::u16string utf16 = to_utf16(text, first_unit);
  return ubidi_getBaseDirection(reinterpret_cast<const UChar*>(utf16.data()),
                                static_cast<int32_t>(utf16.size())) == UBIDI_RTL;
}

std::vector<PlacedPiece> visual_order(std::u32string_view text, const std::vector<TextPiece>& pieces,
                                      bool right_to_left_paragraph) {
  std::vector<PlacedPiece> out;
  out.reserve(pieces.size());
  if (!right_to_left_paragraph && !has_right_to_left(text)) {
    for (const auto& p : pieces) out.push_back({&p, 0});
    return out;
  }
  std::vector<std::size_t> first_unit(text.size());
  const std::u16string utf16 = to_utf16(text, first_unit);
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  ubidi_setPara(bidi, reinterpret_cast<const UChar*>(utf16.data()), static_cast<int32_t>(utf16.size()),
                right_to_left_paragraph ? UBIDI_RTL : UBIDI_DEFAULT_LTR, nullptr, &status);
  const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi, &status) : nullptr;
  std::vector<UBiDiLevel> piece_levels(pieces.size(), 0);
  if (levels && U_SUCCESS(status)) {
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      // A run's level is that of its first character with a direction of its
      // own; neutrals at its edges go with it.
      std::size_t at = pieces[p].begin;
      for (std::size_t i = pieces[p].begin; i < pieces[p].end; ++i) {
        if (flow_of(text[i]) != Flow::kNeutral) {
          at = i;
          break;
        }
      }
      piece_levels[p] = levels[first_unit[at]];
    }
  }
  ubidi_close(bidi);
  std::vector<int32_t> map(pieces.size());
  ubidi_reorderVisual(piece_levels.data(), static_cast<int32_t>(pieces.size()), map.data());
  for (int32_t logical : map) out.push_back({&pieces[logical], piece_levels[logical]});
  return out;
}

}  // namespace invoices::pdf
