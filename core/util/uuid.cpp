/*
 * Builds version 7 UUID text from a millisecond time and 74 random bits. uuid_v7 runs one shared
 * generator under a lock; next settles the time and random fields from the previous id's state,
 * then format packs them into 16 bytes, most significant first, so that text order equals numeric
 * order.
 */
#include "util/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "activity/clock.h"

namespace util {
namespace {

constexpr std::uint64_t kMaxMs = (std::uint64_t{1} << 48) - 1;
constexpr std::uint16_t kRandAMask = 0x0fff;
constexpr std::uint64_t kRandBMask = (std::uint64_t{1} << 62) - 1;

std::string format(std::uint64_t ms, std::uint16_t rand_a, std::uint64_t rand_b) {
  std::array<std::uint8_t, 16> b{};
  for (int i = 0; i < 6; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  // rand_a stays within 12 bits, so its upper part fills only the low nibble and the version
  // survives: 0x0fff gives the bytes 0x7f, 0xff.
  b[6] = static_cast<std::uint8_t>(0x70 | (rand_a >> 8));
  b[7] = static_cast<std::uint8_t>(rand_a);
  const std::uint64_t low = (std::uint64_t{0b10} << 62) | rand_b;
  for (int i = 0; i < 8; ++i)
    b[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(low >> (56 - 8 * i));

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[b[i] >> 4]);
    out.push_back(kDigits[b[i] & 0xf]);
  }
  return out;
}

}  // namespace

void fill_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // getrandom may deliver fewer bytes than asked, so each round requests just the rest.
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fputs("getrandom failed: no source of random bits for ids\n", stderr);
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
}

UuidV7Generator::UuidV7Generator(RandomSource random) : random_(std::move(random)) {}

std::string UuidV7Generator::next(std::int64_t now_ms) {
  // Negative times become 0 before the cast: -5 would otherwise wrap to a huge value, be clamped
  // to kMaxMs and hold later ids there.
  std::uint64_t ms = now_ms < 0 ? 0 : static_cast<std::uint64_t>(now_ms);
  if (ms > kMaxMs) ms = kMaxMs;
  bool fresh = !started_ || ms > last_ms_;
  if (!fresh) {
    ms = last_ms_;
    if (rand_b_ < kRandBMask) {
      ++rand_b_;
    } else if (rand_a_ < kRandAMask) {
      // Carry into rand_a_, which precedes rand_b_ in the text, so the id still sorts later: 0x111
      // with a full rand_b_ becomes 0x112 with 0.
      rand_b_ = 0;
      ++rand_a_;
    } else {
      // Counter exhausted within one millisecond: borrow the next one.
      ms = last_ms_ + 1;
      fresh = true;
    }
  }
  if (fresh) {
    std::array<std::uint8_t, 10> r{};
    random_(r);
    rand_a_ = static_cast<std::uint16_t>(((r[0] << 8) | r[1]) & kRandAMask);
    std::uint64_t b = 0;
    for (std::size_t i = 2; i < r.size(); ++i) b = (b << 8) | r[i];
    rand_b_ = b & kRandBMask;
  }
  last_ms_ = ms;
  started_ = true;
  return format(ms, rand_a_, rand_b_);
}

std::string uuid_v7() {
  static std::mutex mutex;
  static UuidV7Generator generator(fill_random);
  // Taken before the clock is read, so that time and counter advance as one step.
  std::lock_guard lock(mutex);
  return generator.next(activity::now_ms());
}

}  // namespace util
