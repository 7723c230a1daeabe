/*
 * Checks cleaning, measuring and wrapping of invoice text against the real metrics of the loaded
 * fonts. The fixture loads the fonts before each test, and its helpers measure or wrap at 10
 * points in the regular face unless told otherwise. Expected widths are worked out from the face's
 * advance table or from other measured strings, so the glyph widths themselves are not written
 * down here.
 */
#include "invoices/pdf/text_layout.h"

#include <gtest/gtest.h>

#include "invoices/text.h"

namespace invoices::pdf {
namespace {

class TextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_ = load_fonts();
    // A fatal failure here keeps the test body from running, so the helpers can dereference fonts_
    // without checking it.
    ASSERT_TRUE(fonts_);
  }
  float width(std::u32string_view s, float size = 10, bool bold = false) {
    return text_width(*fonts_, bold, s, size);
  }
  std::vector<std::string> wrap(std::string_view s, float max, float size = 10) {
    std::vector<std::string> out;
    for (const auto& line : wrap_text(*fonts_, false, s, max, size)) out.push_back(text::to_utf8(line));
    return out;
  }
  std::shared_ptr<const InvoiceFonts> fonts_;
};

TEST_F(TextLayoutTest, CleaningKeepsLineFeedsAndDropsControls) {
  // The literal is split because a hex escape takes every hex digit that follows: "\x7fd" would be
  // read as one number. C2 85 is U+0085, a control character in two bytes, and is dropped like the
  // one-byte ones.
  EXPECT_EQ(clean_text("a\tb\r\nc\x01\x7f"
                       "d\xC2\x85"
                       "e"),
            U"a b\ncde");
  EXPECT_EQ(clean_text("caf\xC3\xA9 \xC2\xA0x"), U"caf\u00e9 \u00a0x");
}

TEST_F(TextLayoutTest, WidthSumsGlyphAdvancesAndSpacesMeasureAlike) {
  const FaceMetrics& m = fonts_->regular;
  // Advances are in font units, so size / units_per_em turns them into points.
  const float a = 10.0f * m.advance_of(U'a') / m.units_per_em;
  EXPECT_FLOAT_EQ(width(U"aa"), a + a);
  EXPECT_FLOAT_EQ(width(U""), 0);
  EXPECT_FLOAT_EQ(width(U"a a"), width(U"a\u00a0a"));
  EXPECT_FLOAT_EQ(width(U"a a"), width(U"a\u2003a"));
  EXPECT_FLOAT_EQ(width(U"\u0378"), 10.0f * m.advances[0] / m.units_per_em) << "uncovered: glyph 0";
  EXPECT_GT(width(U"Invoice", 10, true), width(U"Invoice", 10, false));
  EXPECT_FLOAT_EQ(width(U"Invoice", 20), 2 * width(U"Invoice", 10));
}

TEST_F(TextLayoutTest, WrapsAtWordsAndBreaksWordsThatDoNotFitAlone) {
  EXPECT_EQ(wrap("", 290), (std::vector<std::string>{""}));
  EXPECT_EQ(wrap("   ", 290), (std::vector<std::string>{""}));
  EXPECT_EQ(wrap("  two   words  ", 290), (std::vector<std::string>{"two words"}));
  // An empty line between two line feeds is kept, while a line feed at the very end adds no line.
  EXPECT_EQ(wrap("first\n\nsecond\n", 290), (std::vector<std::string>{"first", "", "second"}));
  EXPECT_EQ(wrap("tab\there", 290), (std::vector<std::string>{"tab here"}));
  EXPECT_EQ(wrap("no\u00a0break", 290), (std::vector<std::string>{"no break"}));
  EXPECT_EQ(wrap("no\u00a0break", width(U"break")), (std::vector<std::string>{"no", "break"}));

  // The limit is exactly the width of two words, so a line that just fits must not be broken.
  const float max = width(U"aaaa bbbb");
  EXPECT_EQ(wrap("aaaa bbbb cccc", max), (std::vector<std::string>{"aaaa bbbb", "cccc"}));

  const std::string word(200, 'W');
  auto pieces = wrap("x " + word, 290);
  // At least three pieces means the long word was itself split, which makes pieces[1] a full piece
  // and not the remainder.
  ASSERT_GT(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], "x");
  std::string joined;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    EXPECT_LE(width(text::to_u32(pieces[i])), 290.0f) << i;
    joined += pieces[i];
  }
  EXPECT_EQ(joined, word);
  // Each broken piece is as full as it can be.
  const float w = width(U"W");
  EXPECT_GT(width(text::to_u32(pieces[1])) + w, 290.0f);
}

TEST_F(TextLayoutTest, ACharacterWiderThanTheLineStandsAlone) {
  // Every line takes at least one character even when it exceeds the limit; otherwise wrapping
  // could not advance.
  EXPECT_EQ(wrap("WW", 1), (std::vector<std::string>{"W", "W"}));
}

}  // namespace
}  // namespace invoices::pdf
