#include "services/resolve.h"

#include <gtest/gtest.h>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "testing/entry_rows.h"
#include "testing/test_app_state.h"

namespace services {
namespace {

std::string entry_id(const std::string& tail) { return "0190aaaa-0000-7000-8000-" + tail; }

class EntryListResolution : public testing_support::AppStateTest {
 protected:
  void SetUp() override {
    AppStateTest::SetUp();
    on_store([](db::Connection& c) {
      for (const char* tail : {"00000000a1b2", "00000000c3d4", "0000000fc3d4"})
        testing_support::add_entry(c, {.id = entry_id(tail), .started_at = 1, .ended_at = 2});
      testing_support::add_entry(
          c, {.id = entry_id("00000000dead"), .started_at = 3, .ended_at = 4, .deleted_at = 5});
    });
  }
};

// A list resolves whole ids by key and tails together, in the order given,
// each entry once; the first reference that names no single entry answers.
TEST_F(EntryListResolution, AnswersInOrderOrTheFirstFailingReference) {
  struct Case {
    std::vector<std::string> references;
    Result<std::vector<std::string>> expected;
  };
  const std::string a = entry_id("00000000a1b2");
  const std::string c = entry_id("00000000c3d4");
  const std::string f = entry_id("0000000fc3d4");
  const Case cases[] = {
      {{a, "0c3d4", "A1B2", " " + f + " "}, std::vector<std::string>{a, c, f}},
      {{"fc3d4", c, c}, std::vector<std::string>{f, c}},
      // An exact id wins although it is also the tail of nothing else.
      {{c}, std::vector<std::string>{c}},
      {{a, "c3d4", "nope"},
       std::unexpected(Error::ambiguous("\"c3d4\" matches more than one entry; be more specific", {c, f}))},
      {{a, "xyz!", "c3d4"}, std::unexpected(Error::not_found("no entry matches \"xyz!\""))},
      {{entry_id("00000000dead"), a},
       std::unexpected(Error::not_found("no entry matches \"" + entry_id("00000000dead") + "\""))},
      {{}, std::unexpected(Error::invalid_argument("name at least one entry"))},
  };
  for (const auto& test : cases) {
    auto got = resolve_entries(*state, test.references);
    ASSERT_EQ(got.has_value(), test.expected.has_value()) << (got ? "" : got.error().message);
    if (got) {
      EXPECT_EQ(*got, *test.expected);
    } else {
      EXPECT_EQ(got.error(), test.expected.error());
    }
  }
}

}  // namespace
}  // namespace services
