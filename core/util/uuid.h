// Time-ordered UUIDs (version 7) in their 36-character lower-case hyphenated
// text: 48 bits of Unix milliseconds, then random bits. Every id made in this
// process sorts after the one made before it. Safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace util {

// A new id from the wall clock and the kernel's random source.
std::string uuid_v7();

// The generator behind uuid_v7, with the clock and the random source given,
// so the ordering rules can be checked. Not thread-safe by itself.
class UuidV7Generator {
 public:
  using RandomSource = std::function<void(std::span<std::uint8_t>)>;
  explicit UuidV7Generator(RandomSource random);

  // When `now_ms` does not lie after the previous id's time (same millisecond,
  // or the clock went back), the previous id's time is kept and its random
  // part counted up by one; if that part is exhausted the time moves on by
  // one millisecond. Times before the epoch count as 0.
  std::string next(std::int64_t now_ms);

 private:
  RandomSource random_;
  std::uint64_t last_ms_ = 0;
  // The 74 random bits: 12 beside the version, 62 beside the variant.
  std::uint16_t rand_a_ = 0;
  std::uint64_t rand_b_ = 0;
  bool started_ = false;
};

// Fills `out` from getrandom(2); aborts the process if the kernel cannot
// supply randomness, since ids must never repeat.
void fill_random(std::span<std::uint8_t> out);

}  // namespace util
