// The logo's image codecs over the system's libpng and libjpeg-turbo: reading
// a PNG or JPEG file into 8-bit RGB or RGBA pixels, and writing pixels as a
// PNG. A decoder reads the header first and refuses an image over the pixel
// budget before it allocates anything for pixels; a broken file is refused,
// never read past its end or decoded from memory it did not set. Pure; any
// thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "util/result.h"

namespace invoices {

struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  std::vector<std::uint8_t> pixels;
};

enum class DecodeError { unreadable, too_large };

// The header's width and height, or none when the header cannot be read.
struct ImageSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
std::optional<ImageSize> png_size(std::span<const std::uint8_t> file);
std::optional<ImageSize> jpeg_size(std::span<const std::uint8_t> file);

// Grey becomes RGB, 16-bit samples 8-bit; a PNG with alpha or a transparent
// colour key becomes RGBA. `max_pixels` bounds width times height.
util::Result<DecodedImage, DecodeError> decode_png(std::span<const std::uint8_t> file,
                                                   std::uint64_t max_pixels);
// Grey and YCbCr become RGB, CMYK and YCCK are converted to RGB.
util::Result<DecodedImage, DecodeError> decode_jpeg(std::span<const std::uint8_t> file,
                                                    std::uint64_t max_pixels);

// `pixels` holds height rows of width * channels bytes (3 or 4 channels).
std::optional<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> pixels, int width,
                                                    int height, int channels);

}  // namespace invoices
