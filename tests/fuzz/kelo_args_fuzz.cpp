// Fuzz target: kelo's command line and time words. The input is a list of
// texts cut at NUL bytes: a time-zone choice first (a named zone by its first
// byte, or a POSIX TZ rule text), then the arguments. They go through the
// argument parser and the record reader as kelo's entry does, and each one
// through the time-word readers against a few "today"s; ranges that resolve
// are checked to be ordered, and report columns to run from start to end.
#include <stdlib.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arg_parser.h"
#include "args.h"
#include "command_tree.h"
#include "dates.h"
#include "fuzz_support.h"

namespace {

constexpr std::array<const char*, 10> kZones = {"UTC",
                                                "America/Santiago",
                                                "America/Havana",
                                                "America/Sao_Paulo",
                                                "Australia/Lord_Howe",
                                                "Pacific/Chatham",
                                                "Asia/Kolkata",
                                                "America/St_Johns",
                                                "America/Los_Angeles",
                                                "Europe/Berlin"};

// A named zone, or the text as a POSIX rule when it cannot name a file.
void choose_zone(const std::string& text) {
  std::string zone;
  if (text.size() == 1)
    zone = kZones[static_cast<unsigned char>(text[0]) % kZones.size()];
  else if (text.find_first_of(":/.") == std::string::npos)
    zone = text;
  else
    zone = "UTC";
  setenv("TZ", zone.c_str(), 1);
  tzset();
}

void check_range(const dates::Range& range) {
  fuzz::require(range.start <= range.end);
  for (const char* word : {"day", "week", "month"}) {
    auto edges = dates::bucket_boundaries(range.start, range.end, word);
    if (!edges || range.end - range.start > 400LL * 86'400'000) continue;
    fuzz::require(!edges->empty() && edges->front() == range.start && edges->back() == range.end);
    for (std::size_t i = 1; i < edges->size(); ++i) fuzz::require((*edges)[i - 1] < (*edges)[i]);
  }
}

void time_words(const std::vector<std::string>& words) {
  for (const util::LocalDate today : {util::LocalDate{2026, 9, 6}, util::LocalDate{2026, 3, 8},
                                      util::LocalDate{2018, 11, 4}, util::LocalDate{2026, 12, 31}}) {
    for (const auto& word : words) {
      (void)dates::period_range(word, today);
      (void)dates::parse_time(word, false, today);
      (void)dates::parse_time(word, true, today);
    }
    kelo::RangeArgs range;
    auto take = [&](std::size_t i) -> std::optional<std::string> {
      if (i < words.size() && !words[i].empty()) return words[i];
      return std::nullopt;
    };
    range.period = take(0);
    range.from = take(1);
    range.to = take(2);
    range.last = take(3);
    if (auto resolved = dates::resolve_range(range, today, 1'788'000'000'000)) check_range(*resolved);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_at_nul(fuzz::as_text(data, size));
  if (parts.size() > 64) return 0;
  choose_zone(parts[0]);
  std::vector<std::string> args(parts.begin() + 1, parts.end());

  static const kelo::CommandSpec tree = kelo::command_tree();
  kelo::ParseOutcome parsed = kelo::parse_args(tree, args);
  if (parsed.kind == kelo::ParseOutcome::Kind::Parsed) {
    // The tree and the records must agree on every parse: a disagreement
    // throws, and the run stops on it.
    (void)kelo::args_from_matches(parsed.matches);
  } else {
    fuzz::require(!parsed.text.empty() && parsed.text.back() == '\n');
  }
  time_words(args);
  return 0;
}
