#include "invoices/pdf/render.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <thread>

#include "invoices/test_support/poppler.h"
#include "testing/temp_dir.h"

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

TEST_F(RenderTest, TheSameModelGivesTheSameBytesOnAnyThread) {
  auto a = render_invoice_pdf(model());
  std::expected<std::vector<std::uint8_t>, std::string> b;
  std::thread([&] { b = render_invoice_pdf(model()); }).join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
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
