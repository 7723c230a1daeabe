/*
 * Places an invoice on pages as lists of drawing operations. layout_invoice sets the head of the
 * first page in steps down the page, then hands that page and the height reached to PageBuilder,
 * which adds rows, totals and sections and starts a page when the next piece would pass the
 * content limit. Heights grow downwards, and each block leaves y where the following one begins.
 * Footers come last, since each of them states the number of pages.
 */
#include "invoices/pdf/layout.h"

#include <algorithm>

#include <fmt/format.h>

#include "invoices/money.h"
#include "invoices/pdf/text_layout.h"

namespace invoices::pdf {
namespace {

constexpr double kLeft = 54;
constexpr double kRight = 558;
constexpr double kTop = 54;
constexpr double kContentLimit = 716;
// A table header at 636 puts the first row at 663, where three lines still fit whole; 667.5 is the
// lowest start for them.
constexpr double kTableStartLimit = 636;
constexpr double kFooterRuleY = 738;
constexpr double kFooterTextY = 756;
constexpr double kLineStep = 13.5;

constexpr float kLabelSize = 8.6f;
constexpr float kBodySize = 10;
constexpr float kNumberSize = 9.6f;
constexpr double kQuantityRight = 396;
constexpr double kDescriptionWidth = 290;
constexpr double kTotalsLeft = 380;
constexpr double kSubjectWidth = 260;
constexpr double kFromWidth = 300;
constexpr double kSectionWidth = kRight - kLeft;
constexpr float kAmountDueSize = 13;
// The least room left between two texts that share a line: a description
// and its quantity, "Amount Due" and its amount, the footer's name and page.
constexpr double kGap = 6;

// Appends a text at a layout position; an empty text appends nothing.
void draw_text(LayoutPage& page, const InvoiceFonts&, bool bold, std::u32string text, Rgb colour, double x,
               double y, float size) {
  if (text.empty()) return;
  page.ops.push_back(DrawOp{DrawOp::Kind::kText, std::move(text), bold, size, colour, x, y});
}

// Cleans the text first, which the overload for std::u32string leaves to its caller.
void draw_text(LayoutPage& page, const InvoiceFonts& fonts, bool bold, std::string_view text, Rgb colour,
               double x, double y, float size) {
  draw_text(page, fonts, bold, clean_text(text), colour, x, y, size);
}

// Right-aligned at `right`.
void draw_text_right(LayoutPage& page, const InvoiceFonts& fonts, bool bold, std::u32string text, Rgb colour,
                     double right, double y, float size) {
  // Measured while the text is still here; the next call moves it away.
  double width = text_width(fonts, bold, text, size);
  draw_text(page, fonts, bold, std::move(text), colour, right - width, y, size);
}

void draw_text_right(LayoutPage& page, const InvoiceFonts& fonts, bool bold, std::string_view text,
                     Rgb colour, double right, double y, float size) {
  draw_text_right(page, fonts, bold, clean_text(text), colour, right, y, size);
}

// One line of a column whose texts start at its left edge: the lines of a
// paragraph that reads right to left end at its right edge instead, and are
// ordered from the right.
void draw_column_line(LayoutPage& page, const InvoiceFonts& fonts, bool bold, WrappedLine line, Rgb colour,
                      double left, double width, double y, float size) {
  if (!line.right_to_left) {
    draw_text(page, fonts, bold, std::move(line.text), colour, left, y, size);
    return;
  }
  // An empty text appends no operation, and marking the last one regardless would turn an earlier
  // text of the page right to left.
  const std::size_t before = page.ops.size();
  draw_text_right(page, fonts, bold, std::move(line.text), colour, left + width, y, size);
  if (page.ops.size() > before) page.ops.back().right_to_left = true;
}

void draw_line(LayoutPage& page, double x, double y, double x2, double y2) {
  DrawOp op;
  op.kind = DrawOp::Kind::kRule;
  op.x = x, op.y = y, op.x2 = x2, op.y2 = y2;
  page.ops.push_back(std::move(op));
}

void draw_rule(LayoutPage& page, double x, double y) { draw_line(page, x, y, kRight, y); }

void draw_watermark(LayoutPage& page) {
  DrawOp op;
  op.kind = DrawOp::Kind::kWatermark;
  page.ops.push_back(std::move(op));
}

// Holds the pages made so far and the height for the next text on the last of them. Starting a
// page can move the stored pages in memory, so a reference from page() is good only until the next
// new_page; the drawing methods fetch it after their page checks.
class PageBuilder {
 public:
  PageBuilder(const InvoiceFonts& fonts, std::string number_text, bool draft, LayoutPage first, double y)
      : fonts_(fonts), number_text_(std::move(number_text)), draft_(draft), y_(y) {
    pages_.push_back(std::move(first));
  }

  double y() const { return y_; }
  void advance(double dy) { y_ += dy; }
  LayoutPage& page() { return pages_.back(); }
  // Leaves the builder without pages, so nothing may be drawn through it afterwards: page() needs
  // a last page.
  std::vector<LayoutPage> take_pages() { return std::move(pages_); }

  void new_page(bool with_table_header) {
    LayoutPage page;
    // Added first, so that it precedes the page's other operations, as on the first page.
    if (draft_) draw_watermark(page);
    draw_text(page, fonts_, true, std::string_view("Invoice"), kInk, kLeft, 68, 16);
    draw_text_right(page, fonts_, false, std::string_view(number_text_), kMuted, kRight, 68, kBodySize);
    pages_.push_back(std::move(page));
    // With a table header the first row then starts at 104 + 27 = 131.
    y_ = 104;
    if (with_table_header) draw_table_header();
  }

  void draw_table_header() {
    LayoutPage& p = page();
    draw_text(p, fonts_, false, std::string_view("DESCRIPTION"), kMuted, kLeft, y_, kLabelSize);
    // The right edges 396, 476 and kRight are those of the numbers in draw_row; change them
    // together or headings and figures no longer line up.
    draw_text_right(p, fonts_, false, std::string_view("QTY"), kMuted, 396, y_, kLabelSize);
    draw_text_right(p, fonts_, false, std::string_view("RATE"), kMuted, 476, y_, kLabelSize);
    draw_text_right(p, fonts_, false, std::string_view("AMOUNT"), kMuted, kRight, y_, kLabelSize);
    draw_rule(p, kLeft, y_ + 9);
    y_ += 27;
  }

  void draw_row(const PrintableRow& row) {
    // The numbers share the row's first line with the description. A long
    // quantity text (a large number, a unit of up to 16 characters) would
    // run into the description, so it narrows the description's column.
    const std::string quantity = money::format_quantity(row.quantity, row.unit);
    // The column narrows once the quantity is wider than 46 points, as 396 - 46 - 6 - 54 = 290. A
    // quantity 60 points wide leaves the description 276.
    const double quantity_left = kQuantityRight - text_width(fonts_, false, quantity, kNumberSize);
    const double description_width = std::min(kDescriptionWidth, quantity_left - kGap - kLeft);
    auto lines =
        wrap_paragraphs(fonts_, false, row.description, static_cast<float>(description_width), kBodySize);
    // Detail lines join the same list, so that page breaks treat the row as one. This count tells
    // the loop below where they begin, to set them smaller, muted and at the full column width.
    const std::size_t description_lines = lines.size();
    if (row.detail) {
      auto detail = wrap_paragraphs(fonts_, false, *row.detail, kDescriptionWidth, kLabelSize);
      lines.insert(lines.end(), std::make_move_iterator(detail.begin()),
                   std::make_move_iterator(detail.end()));
    }
    // A row of up to three lines moves to the next page whole.
    if (y_ + std::min(static_cast<double>(lines.size()) * kLineStep + 8, 48.5) > kContentLimit)
      new_page(true);
    // The check above asks for 21.5 points for one line and never more than 48.5, which is three
    // lines and 8. A longer row may therefore start at 667.5 as well and is split between lines
    // here, going on under a repeated table header.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // A line needs its step of 13.5 and 2 more down to the closing rule. The lowest line
      // allowed, at 698.5, puts that rule at 714, inside the limit of 716.
      if (y_ + 17.5 > kContentLimit) new_page(true);
      LayoutPage& p = page();
      bool is_detail = i >= description_lines;
      draw_column_line(p, fonts_, false, std::move(lines[i]), is_detail ? kMuted : kInk, kLeft,
                       is_detail ? kDescriptionWidth : description_width, y_,
                       is_detail ? kLabelSize : kBodySize);
      // The numbers stay beside the first line and are not repeated when the row goes on to
      // another page.
      if (i == 0) {
        draw_text_right(p, fonts_, false, std::string_view(quantity), kInk, kQuantityRight, y_, kNumberSize);
        draw_text_right(p, fonts_, false, money::format_cents(row.rate), kInk, 476, y_, kNumberSize);
        draw_text_right(p, fonts_, false, money::format_cents(row.amount), kInk, kRight, y_, kNumberSize);
      }
      y_ += kLineStep;
    }
    y_ += 2;
    // The page is fetched again because the loop may have started one; the rule belongs under the
    // row's last line.
    draw_rule(page(), kLeft, y_);
    y_ += 15;
  }

  void draw_totals(std::int64_t total) {
    // Checked once before anything is drawn, so the block is never split. From the lowest start,
    // 646, its last text stands at 646 + 6 + 46 = 698.
    if (y_ + 70 > kContentLimit) new_page(false);
    y_ += 6;
    std::string amount = money::format_cents(total);
    LayoutPage& p = page();
    draw_text(p, fonts_, false, std::string_view("Subtotal"), kMuted, kTotalsLeft, y_, kBodySize);
    draw_text_right(p, fonts_, true, std::string_view(amount), kInk, kRight, y_, kBodySize);
    draw_rule(p, kTotalsLeft, y_ + 9);
    draw_text(p, fonts_, true, std::string_view("Amount Due"), kInk, kTotalsLeft, y_ + 30, kAmountDueSize);
    draw_text_right(p, fonts_, true, std::string_view(amount), kInk, kRight, y_ + 30,
                    amount_due_size(amount));
    draw_text(p, fonts_, false, std::string_view("USD"), kMuted, kTotalsLeft, y_ + 46, kLabelSize);
    y_ += 68;
  }

  void draw_section(std::string_view heading, const std::string& body) {
    auto lines = wrap_paragraphs(fonts_, false, body, kSectionWidth, kBodySize);
    // Keeps the heading together with the first two lines of its body. From the lowest start, 665,
    // those stand at 682 and 695.5; a third would stand at 709 and goes to a new page.
    if (y_ + 51 > kContentLimit) new_page(false);
    draw_text(page(), fonts_, false, heading, kMuted, kLeft, y_, kLabelSize);
    y_ += 17;
    for (auto& line : lines) {
      // The text goes on there without its heading, from 104.
      if (y_ + kLineStep > kContentLimit) new_page(false);
      draw_column_line(page(), fonts_, false, std::move(line), kInk, kLeft, kSectionWidth, y_, kBodySize);
      y_ += kLineStep;
    }
    y_ += 14;
  }

 private:
  // Totals from about $10,000,000 on are wider than the room beside "Amount
  // Due"; they are set smaller instead of running into the label.
  float amount_due_size(const std::string& amount) const {
    const double label_end =
        kTotalsLeft + text_width(fonts_, true, std::string_view("Amount Due"), kAmountDueSize);
    // With a label 80 points wide the room is 558 - 460 - 6 = 92. An amount 115 points wide at
    // size 13 is then set at 13 * 92 / 115 = 10.4, which relies on width growing in proportion to
    // size.
    const double room = kRight - label_end - kGap;
    const double width = text_width(fonts_, true, std::string_view(amount), kAmountDueSize);
    return width <= room ? kAmountDueSize : static_cast<float>(kAmountDueSize * room / width);
  }

  const InvoiceFonts& fonts_;
  std::string number_text_;
  bool draft_;
  double y_;
  std::vector<LayoutPage> pages_;
};

// The footer's name stays on one line; a name too long for the room left of
// the page count is cut and ends in an ellipsis instead of running into it.
std::u32string footer_name(const InvoiceFonts& fonts, const std::string& from_name, double room) {
  std::u32string name = clean_text(from_name);
  // A name that fits is returned uncut. Otherwise characters go one at a time from the end, with
  // the ellipsis counted in each measurement, and then any white space left at the cut, so that
  // the ellipsis follows a visible character. If no character fits, the ellipsis stands alone.
  if (text_width(fonts, false, name, kLabelSize) <= room) return name;
  while (!name.empty() && text_width(fonts, false, name + U"\u2026", kLabelSize) > room) name.pop_back();
  while (!name.empty() && is_layout_space(name.back())) name.pop_back();
  return name + U"\u2026";
}

void draw_footers(std::vector<LayoutPage>& pages, const InvoiceFonts& fonts, const std::string& from_name) {
  const std::size_t n = pages.size();
  for (std::size_t i = 0; i < n; ++i) {
    LayoutPage& p = pages[i];
    const std::string page_text = fmt::format("Page {} of {}", i + 1, n);
    // Measured for each page, as the width changes with the digits. A page text 50 points wide
    // leaves the name 558 - 50 - 6 - 54 = 448.
    const double page_left = kRight - text_width(fonts, false, std::string_view(page_text), kLabelSize);
    draw_rule(p, kLeft, kFooterRuleY);
    draw_text(p, fonts, false, footer_name(fonts, from_name, page_left - kGap - kLeft), kMuted, kLeft,
              kFooterTextY, kLabelSize);
    draw_text_right(p, fonts, false, std::string_view(page_text), kMuted, kRight, kFooterTextY, kLabelSize);
  }
}

}  // namespace

std::vector<LayoutPage> layout_invoice(const PrintableInvoice& inv, const InvoiceFonts& fonts,
                                       std::optional<LogoSize> logo) {
  // The missing number alone makes a draft: it brings the watermark on each page and the word
  // DRAFT wherever the number would stand.
  const bool draft = !inv.number.has_value();
  const std::string number_text = draft ? "DRAFT" : *inv.number;
  LayoutPage first;
  if (draft) draw_watermark(first);

  double top = kTop;
  if (logo) {
    // Fill a 180 x 56 box, enlarged or reduced, keeping the proportions.
    double s = std::min(180.0 / logo->width, 56.0 / logo->height);
    // A 400 x 100 logo gets s = min(0.45, 0.56) = 0.45 and so measures 180 x 45, which moves `top`
    // to 54 + 45 + 26 = 125. Without a logo it stays at 54.
    double w = s * logo->width, h = s * logo->height;
    DrawOp image;
    image.kind = DrawOp::Kind::kImage;
    image.x = kLeft, image.y = kTop, image.x2 = kLeft + w, image.y2 = kTop + h;
    first.ops.push_back(std::move(image));
    top = kTop + h + 26;
  }

  draw_text(first, fonts, true, std::string_view("Invoice"), kInk, kLeft, top + 26, 26);
  struct Fact {
    const char* label;
    std::string value;
  };
  const Fact facts[] = {{"Invoice: ", number_text},
                        {"Issue Date: ", inv.issue_date},
                        {"Due Date: ", fmt::format("{} ({})", inv.due_date, inv.terms)}};
  // Three facts 15 apart end at top + 97, which is where left_y starts below; a further fact would
  // need that start moved by 15.
  double fact_y = top + 52;
  for (const auto& fact : facts) {
    std::u32string label = clean_text(fact.label);
    // Taken before the label is moved, because the value starts where the label ends.
    double label_width = text_width(fonts, false, label, kBodySize);
    draw_text(first, fonts, false, std::move(label), kMuted, kLeft, fact_y, kBodySize);
    draw_text(first, fonts, false, std::string_view(fact.value), kInk, kLeft + label_width, fact_y,
              kBodySize);
    fact_y += 15;
  }
  double left_y = top + 97;
  if (inv.subject) {
    left_y += 6;
    for (auto& line : wrap_paragraphs(fonts, true, *inv.subject, kSubjectWidth, 11)) {
      draw_column_line(first, fonts, true, std::move(line), kInk, kLeft, kSubjectWidth, left_y, 11);
      left_y += 15;
    }
  }

  draw_text_right(first, fonts, false, std::string_view("BILL TO"), kMuted, kRight, top + 10, kLabelSize);
  double right_y = top + 29;
  for (auto& line : wrap_text(fonts, true, inv.bill_to_name, 220, 12.5f)) {
    draw_text_right(first, fonts, true, std::move(line), kInk, kRight, right_y, 12.5f);
    right_y += 16;
  }
  for (const auto& block_line : inv.bill_to_lines) {
    for (auto& piece : wrap_text(fonts, false, block_line, 220, kBodySize)) {
      draw_text_right(first, fonts, false, std::move(piece), kInk, kRight, right_y, kBodySize);
      right_y += kLineStep;
    }
  }

  // The left and right columns grow independently, so the next block starts below whichever
  // reaches further down.
  double y = std::max(left_y, right_y) + 26;
  draw_text(first, fonts, false, std::string_view("FROM"), kMuted, kLeft, y, kLabelSize);
  y += 19;
  for (auto& line : wrap_paragraphs(fonts, true, inv.from_name, kFromWidth, 12)) {
    draw_column_line(first, fonts, true, std::move(line), kInk, kLeft, kFromWidth, y, 12);
    y += 16;
  }
  for (const auto& block_line : inv.from_lines) {
    for (auto& piece : wrap_paragraphs(fonts, false, block_line, kFromWidth, kBodySize)) {
      draw_column_line(first, fonts, false, std::move(piece), kInk, kLeft, kFromWidth, y, kBodySize);
      y += kLineStep;
    }
  }

  // `first` is moved away here, so from now on that page is reached through the builder only.
  PageBuilder builder(fonts, number_text, draft, std::move(first), y + 34);
  // Both branches draw a table header and leave y at the first row, where draw_row takes over.
  if (builder.y() > kTableStartLimit)
    builder.new_page(true);
  else
    builder.draw_table_header();

  for (const auto& row : inv.rows) builder.draw_row(row);
  builder.draw_totals(inv.total);
  if (inv.payment_instructions) builder.draw_section("PAYMENT INSTRUCTIONS", *inv.payment_instructions);
  if (inv.notes) builder.draw_section("NOTES", *inv.notes);

  // The number of pages is final only now, after the last section.
  auto pages = builder.take_pages();
  draw_footers(pages, fonts, inv.from_name);
  return pages;
}

}  // namespace invoices::pdf
