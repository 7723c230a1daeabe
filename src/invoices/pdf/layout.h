// The fixed page layout of an invoice: turns a print model into pages of
// drawing operations in layout coordinates (points, x from the left edge, y
// from the top edge to the baseline). Nothing is drawn here; the renderer
// replays the operations. Pure; any thread holding fonts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "invoices/pdf/fonts.h"
#include "invoices/pdf/printable.h"

namespace invoices::pdf {

struct Rgb {
  float r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kInk{0.09f, 0.10f, 0.10f};
inline constexpr Rgb kMuted{0.42f, 0.43f, 0.43f};
inline constexpr Rgb kRuleColour{0.83f, 0.83f, 0.81f};
inline constexpr Rgb kWatermarkColour{0.93f, 0.93f, 0.92f};

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;
inline constexpr double kRuleWidth = 0.6;

// One drawing operation of a page. Text: one cleaned line with its baseline
// at (x, y), ordered as part of a right-to-left paragraph when
// `right_to_left` is set. Rule: a line from (x, y) to (x2, y2). Image: the logo with its
// top-left corner at (x, y), x2 - x wide and y2 - y high. Watermark: the
// diagonal "DRAFT" behind a draft's page.
struct DrawOp {
  enum class Kind { kText, kRule, kImage, kWatermark };
  Kind kind = Kind::kText;
  std::u32string text;
  bool bold = false;
  float size = 10;
  Rgb colour = kInk;
  double x = 0, y = 0, x2 = 0, y2 = 0;
  bool right_to_left = false;
};

struct LayoutPage {
  std::vector<DrawOp> ops;
};

struct LogoSize {
  int width = 0;  // pixels
  int height = 0;
};

// Requires at least one row (the renderer checks).
std::vector<LayoutPage> layout_invoice(const PrintableInvoice& invoice, const InvoiceFonts& fonts,
                                       std::optional<LogoSize> logo);

}  // namespace invoices::pdf
