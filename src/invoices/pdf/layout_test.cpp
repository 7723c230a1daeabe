/*
 * Checks the invoice layout through its drawing operations, without writing a PDF. Each test
 * builds a print model, adjusts it where needed, runs layout_invoice with the loaded fonts and
 * inspects the resulting pages, with helpers that find a text by its exact wording. Positions are
 * points from the top left, and the page content lies between x = 54 and x = 558. Expected right
 * edges are measured with the same fonts object the layout receives.
 */
#include "invoices/pdf/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "invoices/pdf/text_layout.h"
#include "invoices/text.h"

namespace invoices::pdf {
namespace {

// Owns its text, so a result stays usable after the pages it came from are gone, as in
// find(layout(huge)[0], ...).
struct Placed {
  std::string text;
  double x, y;
  bool bold;
  float size;
  bool right_to_left = false;
};

class LayoutTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so the tests dereference fonts_
  // without checking it again.
  void SetUp() override {
    fonts_ = load_fonts();
    ASSERT_TRUE(fonts_);
  }

  // The amounts agree: 1.50 hrs at $125.50 is 150 * 12550 / 100 = 18825 cents a row. from_lines
  // and the optional texts stay empty. With rows = 0 the caller must add rows itself, since
  // layout_invoice requires at least one.
  static PrintableInvoice model(int rows = 1) {
    PrintableInvoice p;
    p.number = "INV-2026-0007";
    p.issue_date = "September 29, 2026";
    p.due_date = "October 29, 2026";
    p.terms = "Net 30";
    p.from_name = "Kestrel Design Studio";
    p.bill_to_name = "Acme";
    for (int i = 0; i < rows; ++i)
      p.rows.push_back({"Row " + std::to_string(i), "hrs", std::nullopt, 150, 12550, 18825});
    p.total = 18825 * rows;
    return p;
  }

  std::vector<LayoutPage> layout(const PrintableInvoice& p, std::optional<LogoSize> logo = std::nullopt) {
    return layout_invoice(p, *fonts_, logo);
  }

  // Keeps the drawing order. The watermark is an operation of another kind, so a "DRAFT" found
  // here is a printed text.
  static std::vector<Placed> texts(const LayoutPage& page) {
    std::vector<Placed> out;
    for (const auto& op : page.ops) {
      if (op.kind == DrawOp::Kind::kText)
        out.push_back({text::to_utf8(op.text), op.x, op.y, op.bold, op.size, op.right_to_left});
    }
    return out;
  }

  // Returns the first exact match, so "Invoice" finds the heading and not the "Invoice: " label. A
  // text that was wrapped, shortened or printed twice needs a search through texts() instead.
  static std::optional<Placed> find(const LayoutPage& page, const std::string& text) {
    for (const auto& t : texts(page)) {
      if (t.text == text) return t;
    }
    return std::nullopt;
  }

  // x is the left edge for right-to-left lines too. The width uses the operation's own size, so an
  // amount that was set smaller is measured as drawn.
  double right_edge(const Placed& t) {
    return t.x + text_width(*fonts_, t.bold, text::to_u32(t.text), t.size);
  }

  std::shared_ptr<const InvoiceFonts> fonts_;
};

TEST_F(LayoutTest, PlacesTheFirstPageBlocksAtTheirFixedPositions) {
  auto pages = layout(model());
  ASSERT_EQ(pages.size(), 1u);
  const LayoutPage& page = pages[0];
  auto title = find(page, "Invoice");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->y, 80);
  EXPECT_EQ(title->x, 54);
  EXPECT_TRUE(title->bold);
  EXPECT_EQ(title->size, 26);

  // The labels end in a space that counts towards their width, so a value starts exactly at its
  // label's right edge.
  const std::pair<const char*, const char*> facts[] = {{"Invoice: ", "INV-2026-0007"},
                                                       {"Issue Date: ", "September 29, 2026"},
                                                       {"Due Date: ", "October 29, 2026 (Net 30)"}};
  // The baselines are 106, 121 and 136, which puts the end of this column at 151, where the FROM
  // check below starts.
  double y = 106;
  for (auto [label, value] : facts) {
    auto l = find(page, label), v = find(page, value);
    ASSERT_TRUE(l && v) << label;
    EXPECT_EQ(l->y, y);
    EXPECT_EQ(v->y, y);
    EXPECT_DOUBLE_EQ(v->x, right_edge(*l)) << "the value follows its label";
    y += 15;
  }

  auto bill_to = find(page, "BILL TO");
  ASSERT_TRUE(bill_to);
  EXPECT_EQ(bill_to->y, 64);
  // Right-aligned texts get their x from a measured width, hence the tolerance. Fixed baselines
  // are whole or half points, which a double holds exactly.
  EXPECT_NEAR(right_edge(*bill_to), 558, 1e-3);
  auto name = find(page, "Acme");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->y, 83);

  auto from = find(page, "FROM");
  ASSERT_TRUE(from);
  EXPECT_EQ(from->y, 151 + 26) << "26 below the lower column";
  auto header = find(page, "DESCRIPTION");
  ASSERT_TRUE(header);
  // 13.5 counts once per from line and the model has none: 177 + 19 + 16 + 0 + 34 = 246.
  EXPECT_EQ(header->y, 177 + 19 + 16 + 13.5 * 0 + 34);

  auto footer = find(page, "Page 1 of 1");
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->y, 756);
  EXPECT_NEAR(right_edge(*footer), 558, 1e-3);
  EXPECT_TRUE(find(page, "Kestrel Design Studio"));
  EXPECT_TRUE(find(page, "Amount Due"));
  for (const auto& op : page.ops) EXPECT_NE(op.kind, DrawOp::Kind::kWatermark);
}

// The logo keeps its proportions in a box of 180 by 56 and is enlarged if small: 360x56 is limited
// by the width (scale 0.5, giving 180x28), 20x10 by the height (scale 5.6, giving 112x56). The
// title follows the scaled height, so the first case puts it at 54 + 28 + 52 = 134.
TEST_F(LayoutTest, ScalesTheLogoIntoItsBoxAndMovesTheTitleBelowIt) {
  struct Case {
    LogoSize pixels;
    double width, height;
  } cases[] = {{{360, 56}, 180, 28}, {{100, 100}, 56, 56}, {{20, 10}, 112, 56}, {{720, 224}, 180, 56}};
  for (const auto& c : cases) {
    auto pages = layout(model(), c.pixels);
    const DrawOp* image = nullptr;
    for (const auto& op : pages[0].ops) {
      if (op.kind == DrawOp::Kind::kImage) image = &op;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x, 54);
    EXPECT_EQ(image->y, 54);
    EXPECT_NEAR(image->x2 - image->x, c.width, 1e-9) << c.pixels.width;
    EXPECT_NEAR(image->y2 - image->y, c.height, 1e-9) << c.pixels.width;
    EXPECT_NEAR(find(pages[0], "Invoice")->y, 54 + c.height + 52, 1e-9);
  }
}

// Operations are replayed in order, so the watermark has to come first to lie behind the rest.
// Forty rows force a second page, whose smaller heading has positions of its own.
TEST_F(LayoutTest, DraftsCarryTheWatermarkFirstAndDraftInPlaceOfTheNumber) {
  PrintableInvoice p = model(40);
  p.number.reset();
  auto pages = layout(p);
  ASSERT_GT(pages.size(), 1u);
  EXPECT_TRUE(find(pages[0], "DRAFT")) << "the fact value";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ASSERT_FALSE(pages[i].ops.empty());
    EXPECT_EQ(pages[i].ops.front().kind, DrawOp::Kind::kWatermark) << "page " << i;
  }
  auto header = find(pages[1], "Invoice");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->y, 68);
  EXPECT_EQ(header->size, 16);
  auto number = find(pages[1], "DRAFT");
  ASSERT_TRUE(number);
  EXPECT_EQ(number->y, 68);
  EXPECT_NEAR(right_edge(*number), 558, 1e-3);
  EXPECT_EQ(find(pages[1], "DESCRIPTION")->y, 104);

  auto final_pages = layout(model(40));
  EXPECT_EQ(find(final_pages[1], "INV-2026-0007")->y, 68);
  for (const auto& page : final_pages) {
    for (const auto& op : page.ops) EXPECT_NE(op.kind, DrawOp::Kind::kWatermark);
  }
}

TEST_F(LayoutTest, RowsBreakAcrossPagesOnlyWhereTheRulesAllow) {
  // Rows of 1 to 6 lines ("r{i}:{k}"), so that every kind of row meets the
  // bottom of a page somewhere.
  PrintableInvoice p = model(0);
  std::map<std::string, int> lines_of;
  for (int i = 0; i < 90; ++i) {
    int n = 1 + (i * i + 3 * i) % 6;
    std::string description;
    for (int k = 0; k < n; ++k) description += "r" + std::to_string(i) + ":" + std::to_string(k) + "\n";
    p.rows.push_back({description, "", std::nullopt, 100, 100, 100});
    lines_of["r" + std::to_string(i)] = n;
  }
  auto pages = layout(p);

  // Texts arrive page by page in drawing order, so a row's first line fixes first_page and
  // first_y, and each later one moves last_page on.
  struct Seen {
    std::size_t first_page = 0, last_page = 0;
    double first_y = 0;
    int count = 0;
  };
  std::map<std::string, Seen> rows;
  for (std::size_t pi = 0; pi < pages.size(); ++pi) {
    for (const auto& t : texts(pages[pi])) {
      if (t.text.size() < 2 || t.text[0] != 'r' || t.text.find(':') == std::string::npos) continue;
      // The lowest baseline allowed for a row's line is 716 - 17.5 = 698.5.
      EXPECT_LE(t.y + 17.5, 716) << t.text;
      std::string row = t.text.substr(0, t.text.find(':'));
      Seen& s = rows[row];
      if (s.count++ == 0) {
        s.first_page = pi;
        s.first_y = t.y;
      }
      s.last_page = pi;
    }
  }
  int split_rows = 0;
  for (const auto& [row, s] : rows) {
    // Equal counts show that a page break neither drops nor repeats a line.
    EXPECT_EQ(s.count, lines_of[row]) << row;
    if (s.last_page != s.first_page) {
      ++split_rows;
      EXPECT_GT(lines_of[row], 3) << row << ": rows of up to three lines move whole";
      // A split row may start no lower than 667.5, which is 31 points above the lowest allowed
      // baseline, so more of the row fits beneath its first line.
      EXPECT_LE(s.first_y + 48.5, 716) << row;
    }
  }
  EXPECT_GT(split_rows, 0) << "the fixture should split some long row";
  for (std::size_t pi = 1; pi < pages.size(); ++pi) EXPECT_EQ(find(pages[pi], "DESCRIPTION")->y, 104) << pi;
}

// By the sum in the first test, thirty from lines would push the table header from 246 to 246 + 30
// * 13.5 = 651. The table moves to page two instead, with its header at 104 and the first row 27
// below it.
TEST_F(LayoutTest, ATableThatWouldStartLowBeginsOnTheNextPage) {
  PrintableInvoice p = model();
  for (int i = 0; i < 30; ++i) p.from_lines.push_back("From line " + std::to_string(i));
  auto pages = layout(p);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_FALSE(find(pages[0], "DESCRIPTION"));
  EXPECT_EQ(find(pages[1], "DESCRIPTION")->y, 104);
  EXPECT_EQ(find(pages[1], "Row 0")->y, 131);
  EXPECT_TRUE(find(pages[1], "Page 2 of 2"));
}

// The table has ended before the instructions overflow, so page two repeats the heading but not
// the column titles. The notes title then follows the last instruction by one line of 13.5 and a
// gap of 14.
TEST_F(LayoutTest, LongSectionsContinueOnPagesWithoutTheTableHeader) {
  PrintableInvoice p = model();
  std::string body;
  for (int i = 1; i <= 60; ++i) body += "Instruction " + std::to_string(i) + "\n";
  p.payment_instructions = body;
  p.notes = "Thank you.";
  auto pages = layout(p);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(find(pages[0], "PAYMENT INSTRUCTIONS"));
  EXPECT_FALSE(find(pages[1], "DESCRIPTION"));
  EXPECT_EQ(find(pages[1], "Invoice")->y, 68);
  auto last = find(pages[1], "Instruction 60");
  auto notes = find(pages[1], "NOTES");
  ASSERT_TRUE(last && notes);
  EXPECT_EQ(notes->y, last->y + 13.5 + 14);
  EXPECT_TRUE(find(pages[0], "Page 1 of 2"));
  EXPECT_TRUE(find(pages[1], "Page 2 of 2"));
}

// Two rows of 18825 make 37650 cents. The rows themselves show $188.25, so the two matches for
// $376.50 are the subtotal and the amount due.
TEST_F(LayoutTest, TotalsShowTheSameAmountTwice) {
  auto pages = layout(model(2));
  auto subtotal = find(pages[0], "Subtotal");
  auto due = find(pages[0], "Amount Due");
  ASSERT_TRUE(subtotal && due);
  EXPECT_EQ(due->y, subtotal->y + 30);
  EXPECT_EQ(find(pages[0], "USD")->y, subtotal->y + 46);
  int amounts = 0;
  for (const auto& t : texts(pages[0])) amounts += t.text == "$376.50" ? 1 : 0;
  EXPECT_EQ(amounts, 2);
}

// Texts that share a line never touch: wide quantities, very large totals
// and long names keep a gap to their neighbour, while ordinary ones keep the
// fixed layout unchanged.
TEST_F(LayoutTest, TextsSharingALineKeepAGapBetweenThem) {
  const std::string long_description =
      "Consulting on the architecture of the new billing platform including several review sessions";
  // Quantities are in hundredths, so 1,000,000,000 prints as 10000000. `narrowed` tells whether
  // the quantity is wide enough to make the description wrap before its full 290 points.
  struct Case {
    std::int64_t quantity;
    const char* unit;
    const char* quantity_text;
    bool narrowed;
  } cases[] = {
      {150, "hrs", "1.50 hrs", false},
      {99'999, "hrs", "999.99 hrs", false},
      {150, "consulting hours", "1.50 consulting hours", true},
      {1'000'000'000, "consulting hours", "10000000 consulting hours", true},
  };
  for (const auto& c : cases) {
    PrintableInvoice p = model(0);
    p.rows = {{long_description, c.unit, std::nullopt, c.quantity, 100, 100}};
    auto pages = layout(p);
    auto quantity = find(pages[0], c.quantity_text);
    ASSERT_TRUE(quantity) << c.quantity_text;
    auto first = texts(pages[0]);
    auto line = std::find_if(first.begin(), first.end(),
                             [&](const Placed& t) { return t.y == quantity->y && t.x == 54; });
    ASSERT_NE(line, first.end()) << c.quantity_text;
    EXPECT_LE(right_edge(*line), quantity->x - 6) << c.quantity_text;
    // Unchanged rows still use the whole 290-point column.
    auto wide = wrap_text(*fonts_, false, long_description, 290, 10);
    // Tests both directions: an ordinary quantity must leave the first line as wrapped at 290, and
    // a wide one must change it.
    EXPECT_EQ(line->text == text::to_utf8(wide[0]), !c.narrowed) << c.quantity_text;
  }

  PrintableInvoice huge = model(1);
  huge.total = 49'999'999'999'950;  // 500 lines at the largest amount
  auto due = find(layout(huge)[0], "Amount Due");
  ASSERT_TRUE(due);
  std::optional<Placed> amount;
  // The subtotal line shows the same amount, so the baseline picks the right one.
  for (const auto& t : texts(layout(huge)[0])) {
    if (t.text == "$499,999,999,999.50" && t.y == due->y) amount = t;
  }
  ASSERT_TRUE(amount);
  EXPECT_GE(amount->x, right_edge(*due) + 6 - 1e-3);
  EXPECT_NEAR(right_edge(*amount), 558, 1e-3);
  EXPECT_LT(amount->size, 13);
  // Both models have one row, so the baseline of "Amount Due" taken from the huge invoice holds
  // here too.
  int ordinary = 0;
  for (const auto& t : texts(layout(model(1))[0])) {
    if (t.text == "$188.25" && t.y == due->y && t.size == 13) ++ordinary;
  }
  EXPECT_EQ(ordinary, 1) << "ordinary totals keep their size";

  PrintableInvoice named = model(1);
  named.from_name = std::string(150, 'W');
  auto footer = texts(layout(named)[0]);
  auto page =
      std::find_if(footer.begin(), footer.end(), [](const Placed& t) { return t.text == "Page 1 of 1"; });
  // The sender's name also appears in the FROM block; the baseline 756 selects the footer's copy,
  // which is cut with an ellipsis when too long.
  auto name = std::find_if(footer.begin(), footer.end(),
                           [](const Placed& t) { return t.y == 756 && t.text.starts_with("WWW"); });
  ASSERT_TRUE(page != footer.end() && name != footer.end());
  EXPECT_TRUE(name->text.ends_with("W\u2026")) << name->text;
  EXPECT_LE(right_edge(*name), page->x - 6);
  EXPECT_TRUE(find(layout(model(1))[0], "Kestrel Design Studio")) << "short names stay whole";
}

// Text in other scripts is measured by its shaped width, so it wraps inside
// its column and keeps the same gaps as Latin text.
TEST_F(LayoutTest, OtherScriptsWrapInTheirColumnsAndKeepTheirGaps) {
  const std::string japanese =
      "非常に長い説明文が折り返されることを確認するためのテキストです。これは二行以上になるはずの長い日本語の"
      "説明です。";
  const std::string arabic = "تصميم الموقع الإلكتروني الجديد مع مراجعة شاملة لجميع الصفحات والقوائم والنماذج";
  for (const auto& description : {japanese, arabic}) {
    PrintableInvoice p = model(0);
    p.rows = {{description, "consulting hours", std::nullopt, 150, 100, 100}};
    auto pages = layout(p);
    auto quantity = find(pages[0], "1.50 consulting hours");
    ASSERT_TRUE(quantity);
    std::string joined;
    int lines = 0;
    for (const auto& t : texts(pages[0])) {
      // Keeps the description's lines: left of the quantity and at most 40 points below its
      // baseline. Right-to-left lines do not start at 54, so x cannot be compared with the margin
      // here.
      if (t.x >= quantity->x || t.y < quantity->y || t.y > quantity->y + 40) continue;
      ++lines;
      EXPECT_LE(right_edge(t), quantity->x - 6) << t.text;
      // Wrapping Arabic drops the space at the break, so it is put back; Japanese breaks between
      // characters. The comparison below thus also shows that lines hold their text in reading
      // order, not in visual order.
      joined += (joined.empty() || description == japanese ? "" : " ") + t.text;
    }
    EXPECT_GE(lines, 2) << description;
    EXPECT_EQ(joined, description);
  }

  PrintableInvoice named = model(1);
  named.from_name = "北京星辰科技有限公司" + std::string(60, 'W') + "北京星辰科技有限公司";
  auto footer = texts(layout(named)[0]);
  auto page =
      std::find_if(footer.begin(), footer.end(), [](const Placed& t) { return t.text == "Page 1 of 1"; });
  auto name = std::find_if(footer.begin(), footer.end(),
                           [](const Placed& t) { return t.y == 756 && t.text.starts_with("北京"); });
  ASSERT_TRUE(page != footer.end() && name != footer.end());
  EXPECT_TRUE(name->text.ends_with("\u2026")) << name->text;
  EXPECT_LE(right_edge(*name), page->x - 6);
}

// Each left-aligned column with its right edge: a paragraph whose first
// strong character reads right to left ends there, every line of it, and is
// marked to be ordered from the right; one
// that starts left to right (Latin, Japanese, Latin before Arabic, nothing
// strong) starts at the left margin as before.
TEST_F(LayoutTest, RightToLeftParagraphsAreSetFlushRightInTheirColumns) {
  const std::string long_arabic =
      "تصميم الموقع الإلكتروني الجديد مع مراجعة شاملة لجميع الصفحات والقوائم والنماذج";
  // `right` is the column's right edge, such as 54 + 290 = 344 for descriptions. Some setters
  // write to rows[0], so the model needs a row.
  struct Column {
    const char* name;
    double right;
    void (*set)(PrintableInvoice&, const std::string&);
  };
  const Column columns[] = {
      {"description", 344, [](PrintableInvoice& p, const std::string& t) { p.rows[0].description = t; }},
      {"detail", 344, [](PrintableInvoice& p, const std::string& t) { p.rows[0].detail = t; }},
      {"subject", 314, [](PrintableInvoice& p, const std::string& t) { p.subject = t; }},
      {"from name", 354, [](PrintableInvoice& p, const std::string& t) { p.from_name = t; }},
      {"from line", 354, [](PrintableInvoice& p, const std::string& t) { p.from_lines = {t}; }},
      {"notes", 558, [](PrintableInvoice& p, const std::string& t) { p.notes = "Thanks\n" + t; }},
  };
  // The flag is the expected direction. Digits and punctuation are not strong characters, so the
  // "2026" before Arabic does not decide it.
  const std::pair<std::string, bool> paragraphs[] = {
      {"תודה על העבודה", true},   {"2026 تصميم الموقع", true},   {long_arabic + " " + long_arabic, true},
      {"Homepage layout", false}, {"ウェブサイトの改修", false}, {"Logo تصميم", false},
      {"2026 - 42", false}};
  for (const auto& column : columns) {
    for (const auto& [paragraph, right_to_left] : paragraphs) {
      PrintableInvoice p = model(1);
      column.set(p, paragraph);
      int found = 0;
      for (const auto& t : texts(layout(p)[0])) {
        // Each wrapped line is a part of its paragraph, so contains() finds it. The limit of 740
        // leaves out the footer, where the sender's name is printed again outside the tested
        // column.
        if (!paragraph.contains(t.text) || t.y >= 740) continue;
        ++found;
        EXPECT_EQ(t.right_to_left, right_to_left) << column.name << ": " << t.text;
        if (right_to_left)
          EXPECT_NEAR(right_edge(t), column.right, 0.01) << column.name << ": " << t.text;
        else
          EXPECT_EQ(t.x, 54) << column.name << ": " << t.text;
      }
      EXPECT_GE(found, 1) << column.name << ": " << paragraph;
      // size() counts bytes. Just the doubled Arabic text exceeds 200, and it has to wrap even in
      // the 504 points of the notes.
      if (paragraph.size() > 200) {
        EXPECT_GE(found, 2) << column.name << ": wraps";
      }
    }
  }
}

}  // namespace
}  // namespace invoices::pdf
