#include "invoices/pdf/render.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "invoices/test_support/poppler.h"
#include "testing/temp_dir.h"

// Under the sanitizers: cairo 1.16's CFF subsetter (the CJK faces) and
// fontconfig 2.14's configuration parser keep a few small blocks that
// nothing frees. Whole stacks let the suppressions name those two places
// and nothing else that the libraries allocate.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() {
  return "leak:XML_ParseBuffer\nleak:cairo_surface_finish\n";
}

namespace invoices::pdf {
namespace {

using testing::contains;

PrintableInvoice model() {
  PrintableInvoice p;
  p.number = "INV-2026-0042";
  p.issue_date = "September 29, 2026";
  p.due_date = "October 29, 2026";
  p.terms = "Net 30";
  p.from_name = "Kestrel Design Studio";
  p.from_lines = {"221 Larkspur Lane", "Portland, OR 97205"};
  p.bill_to_name = "Müller & Söhne GmbH";
  p.bill_to_lines = {"Hauptstraße 5", "10115 Berlin"};
  p.subject = "Website redesign";
  p.rows = {{"Homepage layout", "hrs", "Website \u00b7 September 29, 2026", 150, 12550, 18825},
            {"Hosting", "mo", std::nullopt, 100, 2500, 2500}};
  p.total = 21325;
  p.payment_instructions = "Bank transfer";
  p.notes = "Thank you!";
  return p;
}

std::vector<std::uint8_t> png(int w, int h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0x80);
  std::vector<std::uint8_t> out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, w, h, 4, pixels.data(), w * 4);
  return out;
}

class RenderTest : public ::testing::Test {
 protected:
  testing::PdfFacts inspect(const std::vector<std::uint8_t>& pdf, const std::string& name = "out.pdf") {
    const std::string path = dir_.file(name);
    testing::write_file(path, pdf);
    return testing::inspect_pdf(path);
  }
  // Pixels of the watermark's colour on the first page drawn at 72 dpi.
  int watermark_pixels(const std::vector<std::uint8_t>& pdf) {
    const std::string path = dir_.file("page.pdf");
    testing::write_file(path, pdf);
    testing::run_tool("pdftoppm", {"-r", "72", "-png", "-singlefile", path, dir_.file("page")});
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(dir_.file("page.png").c_str(), &w, &h, &n, 3);
    if (!px) return -1;
    int count = 0;
    for (int i = 0; i < w * h; ++i) {
      const stbi_uc* p = px + i * 3;
      if (std::abs(p[0] - 237) <= 2 && std::abs(p[1] - 237) <= 2 && std::abs(p[2] - 235) <= 2) ++count;
    }
    stbi_image_free(px);
    return count;
  }

  testing_support::TempDir dir_;
};

TEST_F(RenderTest, WritesALetterPageWithTheFontsEmbeddedAndTheTextFindable) {
  auto pdf = render_invoice_pdf(model());
  ASSERT_TRUE(pdf) << pdf.error();
  auto f = inspect(*pdf);
  EXPECT_TRUE(contains(f.info, "Title:           INV-2026-0042")) << f.info;
  EXPECT_TRUE(contains(f.info, "Page size:       612 x 792 pts")) << f.info;
  EXPECT_TRUE(contains(f.info, "CreationDate:    Thu Jan  1 00:00:00 1970 UTC")) << f.info;
  EXPECT_TRUE(contains(f.info, "ModDate:         Thu Jan  1 00:00:00 1970 UTC")) << f.info;
  // Both faces, embedded as subsets (name prefix "ABCDEF+"), "yes yes".
  int subsets = 0;
  std::istringstream lines(f.fonts);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 7 && line[6] == '+' && contains(line, "NotoSans-") && contains(line, " yes yes "))
      ++subsets;
  }
  EXPECT_EQ(subsets, 2) << f.fonts;
  for (const char* text :
       {"Invoice", "INV-2026-0042", "Müller & Söhne GmbH", "Hauptstraße 5", "Website · September 29, 2026",
        "$188.25", "$213.25", "1.50 hrs", "1 mo", "PAYMENT INSTRUCTIONS", "Thank you!", "Page 1 of 1"}) {
    EXPECT_TRUE(contains(f.text, text)) << text << "\n" << f.text;
  }
  EXPECT_FALSE(contains(f.text, "DRAFT"));
  // Streams are compressed.
  std::string raw(pdf->begin(), pdf->end());
  EXPECT_TRUE(contains(raw, "/FlateDecode"));
}

TEST_F(RenderTest, ADraftIsTitledAndWatermarked) {
  PrintableInvoice p = model();
  p.number.reset();
  auto pdf = render_invoice_pdf(p);
  ASSERT_TRUE(pdf) << pdf.error();
  auto f = inspect(*pdf);
  EXPECT_TRUE(contains(f.info, "Title:           Draft invoice")) << f.info;
  EXPECT_TRUE(contains(f.text, "Invoice: DRAFT")) << f.text;
  // The diagonal word is not extracted as text; count its colour instead.
  const int draft = watermark_pixels(*pdf);
  const int final = watermark_pixels(render_invoice_pdf(model()).value());
  EXPECT_GT(draft, 2000);
  EXPECT_GT(draft, 10 * final) << "antialiased edges give a few such pixels anyway";
}

TEST_F(RenderTest, DrawsTheLogoAndRefusesOneThatDoesNotDecode) {
  PrintableInvoice p = model();
  p.logo = png(360, 56);
  auto pdf = render_invoice_pdf(p);
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string path = dir_.file("logo.pdf");
  testing::write_file(path, *pdf);
  auto images = testing::run_tool("pdfimages", {"-list", path});
  EXPECT_TRUE(contains(images, "360    56")) << images;

  p.logo = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 0};
  auto bad = render_invoice_pdf(p);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("Could not decode the logo image: ")) << bad.error();
}

TEST_F(RenderTest, RefusesAModelWithoutRowsFirst) {
  PrintableInvoice p = model();
  p.rows.clear();
  p.logo = std::vector<std::uint8_t>{1, 2, 3};
  EXPECT_EQ(render_invoice_pdf(p).error(), "An invoice needs at least one line");
}

// One invoice in the scripts Noto Sans cannot show: a client named in
// Chinese, lines in Arabic, Japanese, Korean and with emoji.
PrintableInvoice other_scripts() {
  PrintableInvoice p = model();
  p.bill_to_name = "北京星辰科技有限公司";
  p.bill_to_lines = {"北京市朝阳区建国路88号"};
  p.rows = {{"تصميم الموقع", "hrs", std::nullopt, 300, 10000, 30000},
            {"ウェブサイトの改修", "hrs", "한국어 세부 정보", 100, 10000, 10000},
            {"Launch party \U0001F680 with cake", "mo", std::nullopt, 100, 2500, 2500}};
  p.total = 42500;
  return p;
}

struct Box {
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The words pdftotext finds on a page with their boxes, in points.
std::vector<std::pair<std::string, Box>> word_boxes(const std::string& bbox_html) {
  std::vector<std::pair<std::string, Box>> out;
  for (std::size_t at = bbox_html.find("<word "); at != std::string::npos;
       at = bbox_html.find("<word ", at + 1)) {
    Box b;
    if (std::sscanf(bbox_html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &b.x_min, &b.y_min, &b.x_max, &b.y_max) != 4)
      continue;
    const auto open = bbox_html.find('>', at) + 1;
    out.emplace_back(bbox_html.substr(open, bbox_html.find("</word>", open) - open), b);
  }
  return out;
}

// The box around a word, or around every word on the same line as it
// (poppler gives each glyph of right-to-left text as a word of its own).
std::optional<Box> word_box(const std::string& bbox_html, const std::string& word, bool whole_line = false) {
  const auto words = word_boxes(bbox_html);
  auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == word; });
  if (it == words.end()) return std::nullopt;
  Box box = it->second;
  if (!whole_line) return box;
  for (const auto& [text, b] : words) {
    if (b.y_min != box.y_min) continue;
    box.x_min = std::min(box.x_min, b.x_min);
    box.x_max = std::max(box.x_max, b.x_max);
  }
  return box;
}

TEST_F(RenderTest, TheSameModelGivesTheSameBytesOnAnyThread) {
  for (const auto& m : {model(), other_scripts()}) {
    auto a = render_invoice_pdf(m);
    util::Result<std::vector<std::uint8_t>, std::string> b;
    std::thread([&] { b = render_invoice_pdf(m); }).join();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b) << m.bill_to_name;
  }
}

TEST_F(RenderTest, OtherScriptsAreShapedEmbeddedAndFindable) {
  auto pdf = render_invoice_pdf(other_scripts());
  ASSERT_TRUE(pdf) << pdf.error();
  auto f = inspect(*pdf, "scripts.pdf");
  for (const char* text : {"北京星辰科技有限公司", "北京市朝阳区建国路88号", "ウェブサイトの改修",
                           "한국어 세부 정보", "Launch party", "with cake", "$300.00"}) {
    EXPECT_TRUE(contains(f.text, text)) << text << "\n" << f.text;
  }
  // poppler gives right-to-left text back in reading order, word by word.
  for (const char* word : {"تصميم", "الموقع"}) EXPECT_TRUE(contains(f.text, word)) << word << "\n" << f.text;
  // The fallback faces are embedded as subsets beside the two Noto Sans faces.
  for (const char* face : {"NotoSansCJKsc-Bold", "NotoSansCJKsc-Regular", "NotoSansCJKjp-Regular",
                           "NotoSansCJKkr-Regular", "NotoSansArabic-Regular"}) {
    bool subset = false;
    std::istringstream lines(f.fonts);
    for (std::string line; std::getline(lines, line);)
      subset = subset || (line.size() > 7 && line[6] == '+' && contains(line, std::string(face) + " ") &&
                          contains(line, " yes yes "));
    EXPECT_TRUE(subset) << face << "\n" << f.fonts;
  }
  EXPECT_TRUE(contains(f.fonts, "+NotoSans-Regular ")) << f.fonts;
}

TEST_F(RenderTest, OtherScriptsDrawRealGlyphsNotBoxes) {
  auto pdf = render_invoice_pdf(other_scripts());
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string path = dir_.file("ink.pdf");
  testing::write_file(path, *pdf);
  const std::string boxes = testing::run_tool("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
  constexpr int kDpi = 144;
  testing::run_tool("pdftoppm",
                    {"-r", std::to_string(kDpi), "-png", "-singlefile", "-f", "1", path, dir_.file("ink")});
  int w = 0, h = 0, n = 0;
  stbi_uc* raw = stbi_load(dir_.file("ink.png").c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(raw);
  std::vector<std::uint8_t> rgb(raw, raw + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(raw);
  auto dark = [&](int x, int y) {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    return p[0] + p[1] + p[2] < 3 * 128;
  };
  auto to_px = [&](double pt) { return static_cast<int>(pt * kDpi / 72.0); };

  // Each of the ten characters of the client's name is drawn as itself: the
  // ten equal cells are ten different pictures, where boxes would be one.
  const std::string name = "北京星辰科技有限公司";
  auto box = word_box(boxes, name);
  ASSERT_TRUE(box) << boxes;
  const int top = to_px(box->y_min), bottom = to_px(box->y_max);
  const double cell = (box->x_max - box->x_min) / 10;
  std::set<std::vector<bool>> pictures;
  for (int i = 0; i < 10; ++i) {
    std::vector<bool> picture;
    for (int y = top; y < bottom; ++y)
      for (int x = to_px(box->x_min + i * cell) + 1; x < to_px(box->x_min + (i + 1) * cell) - 1; ++x)
        picture.push_back(dark(x, y));
    pictures.insert(picture);
  }
  EXPECT_EQ(pictures.size(), 10u);

  // The Arabic and Japanese lines have ink where pdftotext finds them.
  for (const char* word : {"ع", "ウェブサイトの改修"}) {
    auto b = word_box(boxes, word, true);
    ASSERT_TRUE(b) << word << "\n" << boxes;
    int ink = 0;
    for (int y = to_px(b->y_min); y < to_px(b->y_max); ++y)
      for (int x = to_px(b->x_min); x < to_px(b->x_max); ++x) ink += dark(x, y);
    EXPECT_GT(ink, 40) << word;
  }
  // The emoji between "party" and "with" is drawn in colour.
  auto before = word_box(boxes, "party"), after = word_box(boxes, "with");
  ASSERT_TRUE(before && after) << boxes;
  int coloured = 0;
  for (int y = to_px(before->y_min); y < to_px(before->y_max); ++y) {
    for (int x = to_px(before->x_max); x < to_px(after->x_min); ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      coloured += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
    }
  }
  EXPECT_GT(coloured, 40);
}

// Through the drawn page: each row's description line, as pdftotext finds
// it, starts at the left margin when its first strong character reads left
// to right and ends at the column's right edge (344) when it reads right to
// left, wherever its words and numbers sit.
TEST_F(RenderTest, RightToLeftDescriptionsEndAtTheirColumnsRightEdge) {
  const std::pair<std::string, bool> rows[] = {{"تصميم الموقع", true},        {"עיצוב האתר", true},
                                               {"2026 تصميم الموقع", true},   {"Homepage layout", false},
                                               {"ウェブサイトの改修", false}, {"Logo تصميم", false}};
  PrintableInvoice p = model();
  p.subject.reset();
  p.rows.clear();
  for (const auto& [description, _] : rows)
    p.rows.push_back({description, "hrs", std::nullopt, 100, 100, 100});
  auto pdf = render_invoice_pdf(p);
  ASSERT_TRUE(pdf) << pdf.error();
  const std::string path = dir_.file("directions.pdf");
  testing::write_file(path, *pdf);
  const std::string boxes = testing::run_tool("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});

  // The description column's words below its heading, gathered into lines
  // (the glyphs of one line may come from faces of different heights).
  const auto heading = word_box(boxes, "DESCRIPTION");
  ASSERT_TRUE(heading) << boxes;
  std::vector<Box> lines;
  for (const auto& [word, b] : word_boxes(boxes)) {
    if (b.y_min <= heading->y_max || b.x_min >= 350) continue;
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const Box& l) { return std::abs(l.y_min - b.y_min) < 6; });
    if (line == lines.end()) {
      lines.push_back(b);
      continue;
    }
    line->x_min = std::min(line->x_min, b.x_min);
    line->x_max = std::max(line->x_max, b.x_max);
  }
  std::sort(lines.begin(), lines.end(), [](const Box& a, const Box& b) { return a.y_min < b.y_min; });
  ASSERT_GE(lines.size(), std::size(rows)) << boxes;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& [description, right_to_left] = rows[i];
    if (right_to_left)
      EXPECT_NEAR(lines[i].x_max, 344, 1.5) << description;
    else
      EXPECT_NEAR(lines[i].x_min, 54, 1.5) << description;
    EXPECT_LT(lines[i].x_max - lines[i].x_min, 150) << description;
  }
}

TEST(Fonts, BytesThatAreNoFontDoNotParse) {
  EXPECT_FALSE(parse_fonts("not a font", "nor this"));
  auto fonts = load_fonts();
  ASSERT_TRUE(fonts);
  EXPECT_EQ(fonts.get(), load_fonts().get()) << "parsed once per thread";
  std::shared_ptr<const InvoiceFonts> other;
  std::thread([&] { other = load_fonts(); }).join();
  ASSERT_TRUE(other);
  EXPECT_NE(other.get(), fonts.get());
  EXPECT_GT(fonts->regular.units_per_em, 0);
  EXPECT_NE(fonts->bold.glyph_of(U'A'), 0u);
}

}  // namespace
}  // namespace invoices::pdf
