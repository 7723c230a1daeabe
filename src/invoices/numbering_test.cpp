/*
 * Runs the numbering functions against the fixture's database and compares the numbers, counters
 * and messages they return. The helpers write invoices and counters with plain SQL, which lets a
 * test set up states that allocation alone would not reach, such as a counter standing on a taken
 * number. Within a test the steps build on each other, so their order matters.
 */
#include "invoices/numbering.h"

#include <gtest/gtest.h>

#include "invoices/test_support/fixture.h"

namespace invoices {
namespace {

class NumberingTest : public testing::InvoiceFixture {
 protected:
  // Leaves the year's counter alone, unlike an allocation. A failed ASSERT here ends only this
  // helper, not the test that called it.
  void add_numbered(const std::string& id, const std::string& number, const std::string& status = "open") {
    auto r = conn().execute(R"sql(
      INSERT INTO invoices (id, client_id, client_name, currency, status, number, created_at, updated_at)
      VALUES (?1, 'c1', 'Acme', 'USD', ?2, ?3, 1, 1))sql",
                            id, status, number);
    ASSERT_TRUE(r) << r.error();
  }
  // Goes around the checks of set_next_number, so the counter can be put on or below a number in
  // use.
  void set_counter(int year, std::int64_t next) {
    auto r = conn().execute("INSERT OR REPLACE INTO invoice_sequences (year, next_number) VALUES (?1, ?2)",
                            year, next);
    ASSERT_TRUE(r) << r.error();
  }
  std::int64_t counter(int year) { return read_next_number(conn(), year).value(); }
};

TEST_F(NumberingTest, AllocatesPerYearAndSkipsNumbersAlreadyTaken) {
  EXPECT_EQ(counter(2026), 1);
  EXPECT_EQ(allocate_invoice_number(conn(), 2026).value(), "INV-2026-0001");
  EXPECT_EQ(counter(2026), 2);
  EXPECT_EQ(allocate_invoice_number(conn(), 2025).value(), "INV-2025-0001") << "each year counts on its own";

  set_counter(2026, 5);
  add_numbered("a", "INV-2026-0005");
  // A void invoice blocks its number like an open one, so both 5 and 6 are skipped.
  add_numbered("b", "INV-2026-0006", "void");
  EXPECT_EQ(peek_invoice_number(conn(), 2026).value(), "INV-2026-0007");
  EXPECT_EQ(counter(2026), 5) << "peeking stores nothing";
  EXPECT_EQ(allocate_invoice_number(conn(), 2026).value(), "INV-2026-0007");
  EXPECT_EQ(counter(2026), 8);

  // The padding is a minimum width: after 9999 the number grows to five digits.
  set_counter(2026, 9999);
  add_numbered("c", "INV-2026-9999");
  EXPECT_EQ(allocate_invoice_number(conn(), 2026).value(), "INV-2026-10000");
}

TEST_F(NumberingTest, SettingTheNextNumberStaysAboveEveryIssuedNumber) {
  add_numbered("a", "INV-2026-0042", "void");
  // Higher than the 43 accepted below for 2026, which shows that another year's numbers do not
  // count.
  add_numbered("b", "INV-2025-0100");
  struct Case {
    std::int64_t n;
    const char* message;
  } cases[] = {
      {0, "The next invoice number must be between 1 and 99999"},
      {-3, "The next invoice number must be between 1 and 99999"},
      {100000, "The next invoice number must be between 1 and 99999"},
      {42, "INV-2026-0042 is already issued; choose a higher number"},
      {7, "INV-2026-0042 is already issued; choose a higher number"},
  };
  for (const auto& c : cases) {
    auto r = set_next_number(conn(), 2026, c.n);
    ASSERT_FALSE(r) << c.n;
    EXPECT_EQ(r.error(), c.message);
  }
  // The refused calls stored nothing, so the year still has no counter and reads as 1.
  EXPECT_EQ(counter(2026), 1);
  ASSERT_TRUE(set_next_number(conn(), 2026, 43));
  EXPECT_EQ(counter(2026), 43);

  // A year without invoices takes any value, even below its counter.
  set_counter(2027, 50);
  ASSERT_TRUE(set_next_number(conn(), 2027, 3));
  EXPECT_EQ(counter(2027), 3);
  ASSERT_TRUE(set_next_number(conn(), 2027, 99999));
}

TEST_F(NumberingTest, ARetiredNumberIsNeverIssuedAgain) {
  ASSERT_TRUE(retire_invoice_number(conn(), "INV-2026-0042"));
  // Retired after 42 and lower than it; the refusal below shows that the higher number stays on
  // record.
  ASSERT_TRUE(retire_invoice_number(conn(), "INV-2026-0007"));
  // A text that is not an invoice number is accepted without effect.
  ASSERT_TRUE(retire_invoice_number(conn(), "not a number"));
  auto r = set_next_number(conn(), 2026, 42);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "INV-2026-0042 is already issued; choose a higher number");
  EXPECT_TRUE(set_next_number(conn(), 2026, 43));
  EXPECT_TRUE(set_next_number(conn(), 2025, 1)) << "other years are not affected";
}

}  // namespace
}  // namespace invoices
