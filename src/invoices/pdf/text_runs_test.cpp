#include "invoices/pdf/text_runs.h"

#include <gtest/gtest.h>

#include <thread>

#include "invoices/pdf/text_layout.h"
#include "invoices/text.h"

namespace invoices::pdf {
namespace {

class TextRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_ = load_fonts();
    ASSERT_TRUE(fonts_);
  }
  std::vector<TextPiece> cut(std::u32string_view text, bool bold = false) {
    return cut_text(*fonts_, bold, text, 10);
  }
  std::shared_ptr<const InvoiceFonts> fonts_;
};

// Each script is set whole in an installed face that shows every character
// (no glyph 0, the box), measured by its shaped advances.
TEST_F(TextRunsTest, OtherScriptsAreShapedInTheirInstalledFaces) {
  struct Case {
    std::u32string text;
    bool bold;
    const char* family;
    bool right_to_left;
  } cases[] = {
      {U"北京星辰科技有限公司", false, "Noto Sans CJK SC", false},
      {U"北京星辰科技", true, "Noto Sans CJK SC", false},
      {U"東京本社のウェブサイト", false, "Noto Sans CJK JP", false},
      {U"한국어세부정보", false, "Noto Sans CJK KR", false},
      {U"تصميم", false, "Noto Sans Arabic", true},
      {U"٢٠٢٦", false, "Noto Sans Arabic", false},
      {U"\U0001F680\U0001F468\u200D\U0001F469\u200D\U0001F467", false, "Noto Color Emoji", false},
      {U"1\uFE0F\u20E3", false, "Noto Color Emoji", false},
  };
  for (const auto& c : cases) {
    const std::string label = text::to_utf8(c.text);
    auto pieces = cut(c.text, c.bold);
    ASSERT_EQ(pieces.size(), 1u) << label;
    const TextPiece& p = pieces[0];
    ASSERT_TRUE(p.face) << label;
    EXPECT_EQ(p.face->family, c.family) << label;
    EXPECT_EQ(p.right_to_left, c.right_to_left) << label;
    EXPECT_EQ(p.begin, 0u);
    EXPECT_EQ(p.end, c.text.size());
    ASSERT_FALSE(p.glyphs.empty()) << label;
    std::int64_t advance = 0;
    for (const auto& g : p.glyphs) {
      EXPECT_NE(g.index, 0u) << label;
      advance += g.x_advance;
    }
    EXPECT_FLOAT_EQ(p.width, 10.0f * static_cast<float>(advance) / static_cast<float>(p.face->units_per_em));
    EXPECT_FLOAT_EQ(text_width(*fonts_, c.bold, c.text, 10), p.width) << label;
  }
  // Lam and alef join into one glyph, and the word reads from the right: its
  // first letter's glyph comes last.
  auto arabic = cut(U"الإلكتروني");
  ASSERT_EQ(arabic.size(), 1u);
  EXPECT_LT(arabic[0].glyphs.size(), 10u);
  EXPECT_EQ(arabic[0].glyphs.back().cluster, 0u);
  // Bold text is set in the bold face.
  EXPECT_NE(cut(U"北京", true)[0].face, cut(U"北京", false)[0].face);
}

TEST_F(TextRunsTest, NotoSansTextStaysOnThePlainPathAndAsksFontconfigNothing) {
  std::shared_ptr<const InvoiceFonts> fresh;
  std::thread([&] {
    fresh = load_fonts();
    const std::u32string texts[] = {U"Müller & Söhne GmbH — 1.50 hrs · $188.25", U"Ελληνικά Кириллица",
                                    U"a\u00a0b\u2003c", U"caf\u0065\u0301"};
    for (const auto& t : texts) {
      EXPECT_TRUE(noto_draws_all(*fresh, false, t)) << text::to_utf8(t);
      for (const auto& p : cut_text(*fresh, false, t, 10)) EXPECT_FALSE(p.face);
      text_width(*fresh, true, t, 10);
    }
  }).join();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->fallback->lookups(), 0);
}

TEST_F(TextRunsTest, ACharacterNoFaceShowsIsDrawnAsNotoSansDrawsIt) {
  // U+0378 is unassigned; an unmatched private-use character neither.
  for (std::u32string text : {std::u32string(U"\u0378"), std::u32string(U"\U0010FFFD")}) {
    auto pieces = cut(text);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FALSE(pieces[0].face);
    const FaceMetrics& m = fonts_->regular;
    EXPECT_FLOAT_EQ(pieces[0].width, 10.0f * m.advances[0] / m.units_per_em);
  }
}

TEST_F(TextRunsTest, RightToLeftRunsAreOrderedForDrawing) {
  auto order = [&](std::u32string_view text, bool right_to_left_paragraph = false) {
    auto pieces = cut(text);
    std::string out;
    for (const auto& placed : visual_order(text, pieces, right_to_left_paragraph)) {
      if (!out.empty()) out += "|";
      out += text::to_utf8(
          std::u32string(text.substr(placed.piece->begin, placed.piece->end - placed.piece->begin)));
    }
    return out;
  };
  // Left to right text keeps its order, one piece per Noto Sans character.
  EXPECT_EQ(order(U"ab 北京"), "a|b| |北京");
  // Arabic words inside an English line swap places; the English stays.
  EXPECT_EQ(order(U"to مرحبا بالعالم ok"), "t|o| |بالعالم| |مرحبا| |o|k");
  // A line that starts in Arabic reads from the right: its number is leftmost.
  EXPECT_EQ(order(U"تصميم ٢٠٢٦"), "٢٠٢٦| |تصميم");
  // A line that continues a right-to-left paragraph reads from the right
  // even when it starts with an English word.
  EXPECT_EQ(order(U"ok مرحبا", true), "مرحبا| |o|k");
  EXPECT_EQ(order(U"ok", true), "o|k");
}

}  // namespace
}  // namespace invoices::pdf
