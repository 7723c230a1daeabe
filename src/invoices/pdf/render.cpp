#include "invoices/pdf/render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <stb/stb_image.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "invoices/pdf/text_layout.h"
#include "invoices/pdf/text_runs.h"
#include "invoices/text.h"

namespace invoices::pdf {
namespace {

// The writer's zero date: document dates never come from the clock.
constexpr const char* kZeroDate = "1970-01-01T00:00:00Z";

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Bytes of one character in UTF-8, as text::to_utf8 writes it.
int utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000 || c > 0x10FFFF) return 3;  // replaced characters are U+FFFD
  return 4;
}

void set_colour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// One run of glyphs placed by the same advances layout measured with, with
// the characters attached so that the text can be found and copied.
void show_run(cairo_t* cr, const InvoiceFonts& fonts, bool bold, const std::u32string& run, float size,
              double x, double y) {
  const FaceMetrics& m = fonts.metrics(bold);
  std::string utf8 = text::to_utf8(run);
  std::vector<cairo_glyph_t> glyphs(run.size());
  std::vector<cairo_text_cluster_t> clusters(run.size());
  float advance = 0.0f;
  for (std::size_t i = 0; i < run.size(); ++i) {
    glyphs[i].index = m.drawn_glyph_of(run[i]);
    glyphs[i].x = x + advance;
    glyphs[i].y = y;
    advance += size * static_cast<float>(m.advance_of(run[i])) / static_cast<float>(m.units_per_em);
    clusters[i].num_bytes = utf8_length(run[i]);
    clusters[i].num_glyphs = 1;
  }
  cairo_set_font_face(cr, fonts.face(bold));
  cairo_set_font_size(cr, size);
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         cairo_text_cluster_flags_t{});
}

// A run shaped in a fallback face, with its characters attached glyph
// cluster by glyph cluster so that the text can be found and copied. The
// glyphs are handed over in text order (a right-to-left run's reversed,
// each keeping its place): cairo's backward clusters attach a ligature's
// characters to the wrong glyph.
void show_shaped(cairo_t* cr, const TextPiece& piece, std::u32string_view text, float size, double x,
                 double y) {
  const FallbackFace& face = *piece.face;
  const double scale = static_cast<double>(size) / face.units_per_em;
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(piece.glyphs.size());
  double pen = x;
  for (const auto& g : piece.glyphs) {
    glyphs.push_back({g.index, pen + g.x_offset * scale, y - g.y_offset * scale});
    pen += g.x_advance * scale;
  }
  std::vector<std::uint32_t> cluster_of(piece.glyphs.size());
  for (std::size_t i = 0; i < piece.glyphs.size(); ++i) cluster_of[i] = piece.glyphs[i].cluster;
  if (piece.right_to_left) {
    std::reverse(glyphs.begin(), glyphs.end());
    std::reverse(cluster_of.begin(), cluster_of.end());
  }
  std::vector<cairo_text_cluster_t> clusters;
  for (std::size_t i = 0; i < cluster_of.size();) {
    std::size_t j = i;
    while (j < cluster_of.size() && cluster_of[j] == cluster_of[i]) ++j;
    // A cluster's characters run up to the next cluster's first.
    const std::size_t chars_end = j < cluster_of.size() ? cluster_of[j] : piece.end;
    int bytes = 0;
    for (std::size_t c = cluster_of[i]; c < chars_end; ++c) bytes += utf8_length(text[c]);
    clusters.push_back({bytes, static_cast<int>(j - i)});
    i = j;
  }
  std::string utf8 = text::to_utf8(std::u32string(text.substr(piece.begin, piece.end - piece.begin)));
  cairo_set_font_face(cr, face.cairo_face);
  cairo_set_font_size(cr, size);
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                         cairo_text_cluster_flags_t{});
}

// One laid-out line. Text that Noto Sans draws alone and that reads left to
// right is one run, exactly as it always was; other text is drawn piece by
// piece in visual order, each piece as wide as layout measured it. A line of
// a right-to-left paragraph is ordered from the right even where it starts
// with a word that reads left to right.
void show_line(cairo_t* cr, const InvoiceFonts& fonts, bool bold, const std::u32string& line, float size,
               double x, double y, bool right_to_left_paragraph) {
  if (!right_to_left_paragraph && noto_draws_all(fonts, bold, line) && !has_right_to_left(line)) {
    show_run(cr, fonts, bold, line, size, x, y);
    return;
  }
  const FaceMetrics& m = fonts.metrics(bold);
  const auto pieces = cut_text(fonts, bold, line, size);
  const auto placed = visual_order(line, pieces, right_to_left_paragraph);
  double pen = x;
  for (std::size_t i = 0; i < placed.size();) {
    const TextPiece& piece = *placed[i].piece;
    if (piece.face) {
      show_shaped(cr, piece, line, size, pen, y);
      pen += piece.width;
      ++i;
      continue;
    }
    // Noto Sans's characters left to right and in text order go as one run;
    // one inside right-to-left text goes alone, mirrored where it has a pair.
    std::u32string run;
    double width = 0;
    if (placed[i].level % 2 == 1) {
      char32_t c = line[piece.begin];
      const char32_t mirrored = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c)));
      if (mirrored != c && m.glyph_of(mirrored) != 0) c = mirrored;
      run.push_back(c);
      width = piece.width;
      ++i;
    } else {
      std::size_t j = i;
      while (j < placed.size() && !placed[j].piece->face && placed[j].level % 2 == 0 &&
             placed[j].piece->begin == piece.begin + (j - i)) {
        run.push_back(line[placed[j].piece->begin]);
        width += placed[j].piece->width;
        ++j;
      }
      i = j;
    }
    show_run(cr, fonts, bold, run, size, pen, y);
    pen += width;
  }
}

void draw_watermark(cairo_t* cr, const InvoiceFonts& fonts) {
  static const std::u32string kWord = U"DRAFT";
  constexpr float kSize = 120;
  float w = text_width(fonts, true, kWord, kSize);
  float d = w * 0.5f * 0.70710677f;
  // Writer coordinates (from the bottom): the baseline is centred on the page
  // centre, 0.36 x size below it, rising at 45 degrees.
  double ox = 306.0f - d + 30.547012f;
  double oy = 396.0f - d - 30.547012f;
  cairo_save(cr);
  cairo_translate(cr, ox, kPageHeight - oy);
  cairo_rotate(cr, -M_PI / 4);
  set_colour(cr, kWatermarkColour);
  show_run(cr, fonts, true, kWord, kSize, 0, 0);
  cairo_restore(cr);
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

SurfacePtr logo_surface(const LogoPixels& logo) {
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, logo.width, logo.height),
               cairo_surface_destroy);
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < logo.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* src = logo.rgba.data() + static_cast<std::size_t>(y) * logo.width * 4;
    for (int x = 0; x < logo.width; ++x, src += 4) {
      std::uint32_t a = src[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(src[0]) << 16) | (pre(src[1]) << 8) | pre(src[2]);
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

void draw_op(cairo_t* cr, const InvoiceFonts& fonts, cairo_surface_t* logo, const LogoPixels* pixels,
             const DrawOp& op) {
  switch (op.kind) {
    case DrawOp::Kind::kText:
      set_colour(cr, op.colour);
      show_line(cr, fonts, op.bold, op.text, op.size, op.x, op.y, op.right_to_left);
      break;
    case DrawOp::Kind::kRule:
      set_colour(cr, kRuleColour);
      cairo_set_line_width(cr, kRuleWidth);
      cairo_move_to(cr, op.x, op.y);
      cairo_line_to(cr, op.x2, op.y2);
      cairo_stroke(cr);
      break;
    case DrawOp::Kind::kImage:
      if (!logo || !pixels) break;
      cairo_save(cr);
      cairo_translate(cr, op.x, op.y);
      cairo_scale(cr, (op.x2 - op.x) / pixels->width, (op.y2 - op.y) / pixels->height);
      cairo_set_source_surface(cr, logo, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
      break;
    case DrawOp::Kind::kWatermark:
      draw_watermark(cr, fonts);
      break;
  }
}

}  // namespace

util::Result<LogoPixels, std::string> decode_logo(const std::vector<std::uint8_t>& bytes) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!px) {
    const char* reason = stbi_failure_reason();
    return std::unexpected(
        fmt::format("Could not decode the logo image: {}", reason ? reason : "unknown error"));
  }
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> owned(px, stbi_image_free);
  if (w <= 0 || h <= 0) return std::unexpected(std::string("The logo image is empty"));
  LogoPixels logo{w, h, {}};
  logo.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
  return logo;
}

util::Result<std::vector<std::uint8_t>, std::string> write_pdf(const std::vector<LayoutPage>& pages,
                                                               const InvoiceFonts& fonts,
                                                               const std::string& title,
                                                               const LogoPixels* logo) {
  std::vector<std::uint8_t> out;
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(append_bytes, &out, kPageWidth, kPageHeight),
                     cairo_surface_destroy);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, kZeroDate);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, kZeroDate);
  SurfacePtr logo_image(nullptr, cairo_surface_destroy);
  if (logo) logo_image = logo_surface(*logo);

  cairo_t* cr = cairo_create(surface.get());
  for (const auto& page : pages) {
    for (const auto& op : page.ops) draw_op(cr, fonts, logo_image.get(), logo, op);
    cairo_show_page(cr);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    return std::unexpected(
        fmt::format("Could not write the invoice PDF: {}", cairo_status_to_string(status)));
  }
  return out;
}

util::Result<std::vector<std::uint8_t>, std::string> render_invoice_pdf(PrintableInvoice printable) {
  if (printable.rows.empty()) return std::unexpected(std::string("An invoice needs at least one line"));
  auto fonts = load_fonts();
  if (!fonts) return std::unexpected(std::string("Could not load the bundled invoice font"));
  std::optional<LogoPixels> logo;
  if (printable.logo) {
    auto decoded = decode_logo(*printable.logo);
    if (!decoded) return std::unexpected(decoded.error());
    logo = std::move(*decoded);
  }
  std::optional<LogoSize> logo_size;
  if (logo) logo_size = LogoSize{logo->width, logo->height};
  auto pages = layout_invoice(printable, *fonts, logo_size);
  std::string title = printable.number ? *printable.number : "Draft invoice";
  return write_pdf(pages, *fonts, title, logo ? &*logo : nullptr);
}

}  // namespace invoices::pdf
