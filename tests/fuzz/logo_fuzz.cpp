// Fuzz target: a logo file as the user could choose it. prepare_logo sniffs
// the format, checks the file and header limits before decoding, decodes and
// scales; it answers a stored PNG within 720 x 224 or one of its sentences,
// and never crashes or decodes past its pixel limit (the run's memory limit
// catches a decode that would).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "invoices/logo.h"
#include "invoices/logo_codecs.h"

// Decoding and scaling an image near the pixel limit takes seconds in this
// unoptimised build, which the run would report as a hang; the unit tests
// cover such images. Headers beyond the limit are still read: they are
// refused before any decoding.
bool large_but_allowed(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  auto header = invoices::png_size(file);
  if (!header) header = invoices::jpeg_size(file);
  if (!header) return false;
  const std::uint64_t pixels = header->width * header->height;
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
