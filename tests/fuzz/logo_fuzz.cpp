// Fuzz target: a logo file as the user could choose it. prepare_logo sniffs
// the format, checks the file and header limits before decoding, decodes and
// scales; it answers a stored PNG within 720 x 224 or one of its sentences,
// and never crashes or decodes past its pixel limit (the run's memory limit
// catches a decode that would).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include <stb/stb_image.h>

#include "fuzz_support.h"
#include "invoices/logo.h"

// Decoding and scaling an image near the pixel limit takes seconds in this
// unoptimised build, which the run would report as a hang; the unit tests
// cover such images. Headers beyond the limit are still read: they are
// refused before any decoding.
bool large_but_allowed(const std::uint8_t* data, std::size_t size) {
  int width = 0, height = 0, components = 0;
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &components)) return false;
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return pixels > 4'000'000 && pixels <= invoices::kMaxLogoPixels;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (large_but_allowed(data, size)) return 0;
  auto logo = invoices::prepare_logo(std::span<const std::uint8_t>(data, size));
  if (logo) {
    fuzz::require(logo->width > 0 && logo->width <= invoices::kMaxLogoWidth);
    fuzz::require(logo->height > 0 && logo->height <= invoices::kMaxLogoHeight);
    fuzz::require(logo->png.size() > 8 && logo->png[1] == 'P' && logo->png[2] == 'N' && logo->png[3] == 'G');
  } else {
    fuzz::require(!logo.error().empty());
  }
  return 0;
}
