// The issuer's logo as it is stored: a PNG of at most 720 x 224 pixels made
// from the PNG or JPEG file the user chose. The format is recognised from the
// leading bytes only, and the size limits are checked from the file and its
// header before any pixel is decoded. Pure; any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "util/result.h"

namespace invoices {

inline constexpr std::size_t kMaxLogoBytes = 5'242'880;
inline constexpr std::uint64_t kMaxLogoPixels = 40'000'000;
inline constexpr int kMaxLogoWidth = 720;
inline constexpr int kMaxLogoHeight = 224;

struct LogoImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> png;
};

// The file made ready to store, or the sentence for the user: "The logo file
// is empty", "Logos can be at most 5 MB", "Choose a PNG or JPEG logo", "That
// image could not be read", "That image is too large; use one under 40
// megapixels", "That image could not be converted".
util::Result<LogoImage, std::string> prepare_logo(std::span<const std::uint8_t> file);

// The largest size within 720 x 224 with the same proportions; smaller images
// keep theirs.
struct Size {
  int width;
  int height;
  friend bool operator==(const Size&, const Size&) = default;
};
Size fitted_logo_size(int width, int height);

// Lanczos (window 3) resampling of 8-bit pixels with `channels` per pixel;
// with 4 channels the last is alpha and colours are filtered premultiplied.
std::vector<std::uint8_t> resize_lanczos3(const std::vector<std::uint8_t>& pixels, int width, int height,
                                          int channels, int new_width, int new_height);
std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, int width, int height,
                                          int channels, int new_width, int new_height);

}  // namespace invoices
