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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
