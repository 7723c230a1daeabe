/*
 * Turns a PNG or JPEG file into a PNG no larger than the logo limits. prepare_logo rejects
 * unsuitable files from their size and first bytes, then decodes, shrinks if needed, and encodes.
 * The resize works on one axis at a time: taps_for computes the source pixels and weights for each
 * output position, a horizontal pass fills a float buffer, and a vertical pass turns that into
 * bytes. Images with four channels are filtered with colours multiplied by alpha, which is undone
 * at the end.
 */
#include "invoices/logo.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "invoices/logo_codecs.h"

namespace invoices {
namespace {

std::unexpected<std::string> fail(const char* message) { return std::unexpected(std::string(message)); }

bool is_png(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), b.begin());
}

bool is_jpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// Big-endian read; the caller must make sure that at + 3 lies inside the data. The bytes 00 00 00
// 0D give 13.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// A PNG's size straight from its IHDR chunk, which must come first. The
// decoder's own header reader refuses zero-sized and very wide images as
// unreadable, while those are sizes that the pixel limit answers.
std::optional<Size> png_header_size(std::span<const std::uint8_t> b) {
  // After the 8 signature bytes come the chunk length at 8, its type at 12, the width at 16 and
  // the height at 20, so 24 bytes are needed before anything is read.
  if (b.size() < 24 || be32(b, 8) != 13 || !std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) {
    return std::nullopt;
  }
  const std::uint32_t w = be32(b, 16), h = be32(b, 20);
  // Widths above 2^31 - 1 are invalid in PNG; they count as unreadable.
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return Size{static_cast<int>(w), static_cast<int>(h)};
}

bool within_pixel_limit(std::uint64_t width, std::uint64_t height) {
  // In 64 bits the product cannot wrap, as both sides are below 2^31. A zero side fails too, so
  // such an image is reported as too large rather than unreadable.
  return width > 0 && height > 0 && width * height <= kMaxLogoPixels;
}

double lanczos3(double x) {
  x = std::fabs(x);
  // The formula would divide zero by zero at the centre, where its limit is 1.
  if (x < 1e-12) return 1.0;
  if (x >= 3.0) return 0.0;
  const double px = M_PI * x;
  return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// For every output position along one axis, the source positions and their
// normalised weights.
struct Tap {
  // weights[j] belongs to source position first + j.
  int first = 0;
  std::vector<float> weights;
};

// Shrinking 400 pixels to 100 gives scale 0.25 and support 12. Output 0 is centred on source
// position 2.0, so its range runs from -10, cut to 0, up to 14.
std::vector<Tap> taps_for(int in, int out) {
  const double scale = static_cast<double>(out) / in;
  const double filter_scale = std::min(scale, 1.0);  // widen the kernel when shrinking
  const double support = 3.0 / filter_scale;
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  for (int i = 0; i < out; ++i) {
    // The halves line up pixel centres rather than left edges, so the result is not shifted.
    const double centre = (i + 0.5) / scale;
    int lo = std::max(0, static_cast<int>(std::floor(centre - support)));
    int hi = std::min(in - 1, static_cast<int>(std::ceil(centre + support)));
    Tap& t = taps[static_cast<std::size_t>(i)];
    t.first = lo;
    double sum = 0;
    std::vector<double> w;
    for (int j = lo; j <= hi; ++j) {
      double v = lanczos3((j + 0.5 - centre) * filter_scale);
      w.push_back(v);
      sum += v;
    }
    // Dividing by the sum makes the weights add up to 1 even where the image edge cuts the kernel
    // short, which keeps borders from turning darker.
    for (double v : w) t.weights.push_back(static_cast<float>(sum != 0 ? v / sum : 0));
  }
  return taps;
}

// The kernel has negative parts, so a filtered value can land below 0 or above 255; without the
// clamp it would wrap around in the cast.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

Size fitted_logo_size(int width, int height) {
  if (width <= kMaxLogoWidth && height <= kMaxLogoHeight) return {width, height};
  const double ratio =
      std::min(static_cast<double>(kMaxLogoWidth) / width, static_cast<double>(kMaxLogoHeight) / height);
  // A very long, thin image could round to 0 on its short side; it keeps at least one pixel.
  auto side = [ratio](int s) { return std::max(1, static_cast<int>(std::round(s * ratio))); };
  return {side(width), side(height)};
}

std::vector<std::uint8_t> resize_lanczos3(const std::vector<std::uint8_t>& pixels, int width, int height,
                                          int channels, int new_width, int new_height) {
  return resize_lanczos3(std::span<const std::uint8_t>(pixels), width, height, channels, new_width,
                         new_height);
}

std::vector<std::uint8_t> resize_lanczos3(std::span<const std::uint8_t> pixels, int width, int height,
                                          int channels, int new_width, int new_height) {
  const bool alpha = channels == 4;
  const auto c = static_cast<std::size_t>(channels);
  const auto horizontal = taps_for(width, new_width);
  // The first pass changes only the width, so this buffer still has all the source rows.
  std::vector<float> mid(static_cast<std::size_t>(new_width) * height * c);
  // One source row at a time as floats (a whole 40-megapixel image as floats
  // would need hundreds of megabytes), colours premultiplied so that
  // transparent pixels do not bleed their hidden colour into the edges.
  std::vector<float> line(static_cast<std::size_t>(width) * c);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(y) * width * c;
    for (std::size_t p = 0; p < line.size(); p += c) {
      const float a = alpha ? in[p + 3] / 255.0f : 1.0f;
      // A colour of 200 with alpha 51 is stored as 200 * 0.2 = 40; the alpha channel itself stays
      // at 51.
      for (std::size_t k = 0; k < c; ++k) line[p + k] = (alpha && k < 3) ? in[p + k] * a : in[p + k];
    }
    float* out = mid.data() + static_cast<std::size_t>(y) * new_width * c;
    for (int x = 0; x < new_width; ++x) {
      const Tap& t = horizontal[static_cast<std::size_t>(x)];
      for (std::size_t k = 0; k < c; ++k) {
        float acc = 0;
        for (std::size_t j = 0; j < t.weights.size(); ++j) acc += t.weights[j] * line[(t.first + j) * c + k];
        out[static_cast<std::size_t>(x) * c + k] = acc;
      }
    }
  }

  const auto vertical = taps_for(height, new_height);
  const std::size_t stride = static_cast<std::size_t>(new_width) * c;
  std::vector<std::uint8_t> result(static_cast<std::size_t>(new_height) * stride);
  std::vector<float> acc(stride);
  for (int y = 0; y < new_height; ++y) {
    const Tap& t = vertical[static_cast<std::size_t>(y)];
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::size_t j = 0; j < t.weights.size(); ++j) {
      const float w = t.weights[j];
      const float* row = mid.data() + (t.first + j) * stride;
      // Adds whole weighted rows instead of going down column by column, so memory is read in
      // order.
      for (std::size_t i = 0; i < stride; ++i) acc[i] += w * row[i];
    }
    std::uint8_t* out = result.data() + static_cast<std::size_t>(y) * stride;
    for (std::size_t p = 0; p < stride; p += c) {
      const float a = alpha ? std::clamp(acc[p + 3], 0.0f, 255.0f) : 255.0f;
      for (std::size_t k = 0; k < c; ++k) {
        float v = acc[p + k];
        // Reverses the premultiplication: 40 * 255 / 51 gives 200 again. A fully transparent pixel
        // becomes 0, which avoids a division by zero.
        if (alpha && k < 3) v = a > 0 ? v * 255.0f / a : 0;
        out[p + k] = to_byte(v);
      }
    }
  }
  return result;
}

util::Result<LogoImage, std::string> prepare_logo(std::span<const std::uint8_t> file) {
  // The cheap checks come first, so nothing is decoded for a file that is empty, too big or of
  // another type.
  if (file.empty()) return fail("The logo file is empty");
  if (file.size() > kMaxLogoBytes) return fail("Logos can be at most 5 MB");
  if (!is_png(file) && !is_jpeg(file)) return fail("Choose a PNG or JPEG logo");

  if (is_png(file)) {
    auto header = png_header_size(file);
    if (!header) return fail("That image could not be read");
    if (!within_pixel_limit(static_cast<std::uint64_t>(header->width),
                            static_cast<std::uint64_t>(header->height)))
      return fail("That image is too large; use one under 40 megapixels");
  }
  // The decoders refuse a header over the pixel limit before they allocate
  // anything for its pixels.
  auto decoded = is_png(file) ? decode_png(file, kMaxLogoPixels) : decode_jpeg(file, kMaxLogoPixels);
  if (!decoded) {
    // JPEG files get their pixel limit checked only in the decoder, so this answers with the same
    // message as the PNG header check.
    if (decoded.error() == DecodeError::too_large)
      return fail("That image is too large; use one under 40 megapixels");
    return fail("That image could not be read");
  }
  // Copied out now because the pixels may be moved away below while the sizes are still needed.
  const int w = decoded->width, h = decoded->height, channels = decoded->channels;

  const Size fitted = fitted_logo_size(w, h);
  std::vector<std::uint8_t> pixels =
      fitted.width != w || fitted.height != h
          ? resize_lanczos3(decoded->pixels, w, h, channels, fitted.width, fitted.height)
          : std::move(decoded->pixels);
  decoded->pixels = {};

  auto png = encode_png(pixels, fitted.width, fitted.height, channels);
  // An encoder that returns no bytes counts as a failure, so a returned logo has content.
  if (!png || png->empty()) return fail("That image could not be converted");
  return LogoImage{fitted.width, fitted.height, std::move(*png)};
}

}  // namespace invoices
