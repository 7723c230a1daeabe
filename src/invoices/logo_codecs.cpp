#include "invoices/logo_codecs.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <csetjmp>
#include <utility>

namespace invoices {
namespace {

bool within(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels) {
  return width > 0 && height > 0 && width <= max_pixels && width * height <= max_pixels;
}

// --- PNG, through libpng's simplified interface (its errors come back as
// a false answer; nothing is printed) ---

// Frees the reader's state whatever happens.
struct PngReader {
  png_image image{};
  PngReader() { image.version = PNG_IMAGE_VERSION; }
  ~PngReader() { png_image_free(&image); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool begin(std::span<const std::uint8_t> file) {
    return chunks_fit(file) && png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0;
  }

  // No chunk claims more bytes than the file holds. The library sizes a
  // chunk's buffer by its claim, so a few hundred bytes that claim 80 MB
  // would cost 80 MB (and the time to clear them) before the file runs out.
  static bool chunks_fit(std::span<const std::uint8_t> file) {
    auto be32 = [&](std::size_t at) {
      return (std::uint32_t{file[at]} << 24) | (std::uint32_t{file[at + 1]} << 16) |
             (std::uint32_t{file[at + 2]} << 8) | std::uint32_t{file[at + 3]};
    };
    std::size_t at = 8;  // after the signature
    while (at + 8 <= file.size()) {
      const std::uint64_t length = be32(at);
      if (length + 12 > file.size() - at) return false;
      if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     file.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND"))
        return true;
      at += 12 + length;
    }
    return true;  // a cut-off end is the library's to refuse
  }
};

// --- JPEG, through libjpeg: its errors end in error_exit, which jumps back
// to the guard below. Only libjpeg's own C frames lie between the guard and
// the jump, so no C++ object is skipped by it. ---

struct JpegErrors {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void jump_out(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings and traces are the library's own business, never standard error.
void stay_quiet(j_common_ptr, int) {}
void print_nothing(j_common_ptr) {}

// A progressive file may hold any number of scans, each a pass over the whole
// image; real ones have about ten. More than this is refused rather than
// decoded for minutes.
constexpr int kMaxJpegScans = 100;

void limit_scans(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->input_scan_number > kMaxJpegScans) jump_out(info);
}

class JpegReader {
 public:
  explicit JpegReader(std::span<const std::uint8_t> file) {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = jump_out;
    errors_.manager.emit_message = stay_quiet;
    errors_.manager.output_message = print_nothing;
    progress_.progress_monitor = limit_scans;
    file_ = file;
  }
  ~JpegReader() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  jpeg_decompress_struct& info() { return info_; }

  // Runs `step` (libjpeg calls on info()); false when libjpeg refused the
  // file on the way.
  template <typename Step>
  bool guarded(Step&& step) {
    if (setjmp(errors_.jump) != 0) return false;
    if (!created_) {
      jpeg_create_decompress(&info_);
      created_ = true;
      info_.progress = &progress_;
      jpeg_mem_src(&info_, file_.data(), static_cast<unsigned long>(file_.size()));
    }
    step();
    return true;
  }

 private:
  jpeg_decompress_struct info_{};
  JpegErrors errors_{};
  jpeg_progress_mgr progress_{};
  std::span<const std::uint8_t> file_;
  bool created_ = false;
};

bool cmyk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

// Adobe's CMYK files store the inks inverted, so each colour is its inverted
// ink times the inverted black.
void cmyk_row_to_rgb(const std::uint8_t* in, std::uint8_t* out, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
    for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((in[k] * in[3] + 127) / 255);
  }
}

}  // namespace

std::optional<ImageSize> png_size(std::span<const std::uint8_t> file) {
  PngReader reader;
  if (!reader.begin(file)) return std::nullopt;
  return ImageSize{reader.image.width, reader.image.height};
}

util::Result<DecodedImage, DecodeError> decode_png(std::span<const std::uint8_t> file,
                                                   std::uint64_t max_pixels) {
  PngReader reader;
  if (!reader.begin(file)) return std::unexpected(DecodeError::unreadable);
  png_image& image = reader.image;
  if (!within(image.width, image.height, max_pixels)) return std::unexpected(DecodeError::too_large);
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  DecodedImage out{static_cast<int>(image.width), static_cast<int>(image.height), alpha ? 4 : 3, {}};
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
    return std::unexpected(DecodeError::unreadable);
  return out;
}

std::optional<ImageSize> jpeg_size(std::span<const std::uint8_t> file) {
  JpegReader reader(file);
  auto& info = reader.info();
  if (!reader.guarded([&] { jpeg_read_header(&info, TRUE); })) return std::nullopt;
  return ImageSize{info.image_width, info.image_height};
}

util::Result<DecodedImage, DecodeError> decode_jpeg(std::span<const std::uint8_t> file,
                                                    std::uint64_t max_pixels) {
  JpegReader reader(file);
  auto& info = reader.info();
  if (!reader.guarded([&] { jpeg_read_header(&info, TRUE); }))
    return std::unexpected(DecodeError::unreadable);
  if (!within(info.image_width, info.image_height, max_pixels))
    return std::unexpected(DecodeError::too_large);

  const bool inks = cmyk(info.jpeg_color_space);
  info.out_color_space = inks ? JCS_CMYK : JCS_RGB;
  if (!reader.guarded([&] { jpeg_start_decompress(&info); })) return std::unexpected(DecodeError::unreadable);
  const int components = inks ? 4 : 3;
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      info.output_components != components)
    return std::unexpected(DecodeError::unreadable);

  const std::size_t width = info.output_width;
  DecodedImage out{static_cast<int>(info.output_width), static_cast<int>(info.output_height), 3, {}};
  out.pixels.resize(width * info.output_height * 3);
  std::vector<std::uint8_t> ink_row(inks ? width * 4 : 0);
  const bool read = reader.guarded([&] {
    while (info.output_scanline < info.output_height) {
      std::uint8_t* row = out.pixels.data() + std::size_t{info.output_scanline} * width * 3;
      JSAMPROW target = inks ? ink_row.data() : row;
      if (jpeg_read_scanlines(&info, &target, 1) != 1) jump_out(reinterpret_cast<j_common_ptr>(&info));
      if (inks) cmyk_row_to_rgb(ink_row.data(), row, width);
    }
    jpeg_finish_decompress(&info);
  });
  if (!read) return std::unexpected(DecodeError::unreadable);
  return out;
}

std::optional<std::vector<std::uint8_t>> encode_png(std::span<const std::uint8_t> pixels, int width,
                                                    int height, int channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (pixels.size() < PNG_IMAGE_SIZE(image)) return std::nullopt;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace invoices
