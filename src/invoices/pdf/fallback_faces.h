// Installed faces for the characters that the compiled-in Noto Sans cannot
// show (CJK, Arabic, emoji, ...): found through fontconfig, Noto families
// first, shaped with HarfBuzz from the font file and drawn by cairo from the
// same file, so the PDF embeds a subset of what was measured. A colour emoji
// face draws as images. One set belongs to one InvoiceFonts and so to the
// thread that loaded it: it takes no lock of its own; fontconfig, which the
// whole process shares, is asked under one mutex, and only when a text
// holds a character not seen before.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

struct _cairo_font_face;
struct hb_font_t;

namespace invoices::pdf {

struct FtLibrary;

// The language a run of characters is set in, which picks the face (and its
// regional glyph forms) where several scripts share characters.
enum class RunLanguage { kOther, kChinese, kJapanese, kKorean, kArabic, kEmoji };

struct FallbackFace {
  std::string family;  // as fontconfig names it, e.g. "Noto Sans CJK SC"
  unsigned units_per_em = 1000;
  hb_font_t* font = nullptr;
  _cairo_font_face* cairo_face = nullptr;

  FallbackFace() = default;
  FallbackFace(const FallbackFace&) = delete;
  FallbackFace& operator=(const FallbackFace&) = delete;
  ~FallbackFace();

  bool has_glyph(char32_t c) const;
};

// One glyph of a shaped run, in font units; cluster is the index of the
// first character of the text that it shows.
struct ShapedGlyph {
  std::uint32_t index = 0;
  std::int32_t x_advance = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::uint32_t cluster = 0;
};

class FallbackFaces {
 public:
  FallbackFaces();
  FallbackFaces(const FallbackFaces&) = delete;
  FallbackFaces& operator=(const FallbackFaces&) = delete;
  ~FallbackFaces();

  // The face that shows `c` set in `language`, or nullptr when no installed
  // face has it (the character is then drawn as Noto Sans draws it: a box).
  const FallbackFace* face_for(char32_t c, bool bold, RunLanguage language);

  // Glyphs of text[begin, end) in `face`, in drawing order (right to left
  // runs come out reversed); the rest of `text` is the context that joins
  // and shapes the run's edges.
  std::vector<ShapedGlyph> shape(const FallbackFace& face, std::u32string_view text, std::size_t begin,
                                 std::size_t end, bool right_to_left, RunLanguage language) const;

  // How many times fontconfig has been asked; an all-Latin text asks never.
  int lookups() const { return lookups_; }

 private:
  const FallbackFace* open(const std::string& file, int index, const std::string& family);

  std::shared_ptr<FtLibrary> library_;
  std::map<std::tuple<char32_t, bool, RunLanguage>, const FallbackFace*> by_character_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FallbackFace>> by_file_;
  int lookups_ = 0;
};

}  // namespace invoices::pdf
