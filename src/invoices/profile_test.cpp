/*
 * Tests the profile and logo functions against the fixture's database, and the logo scaling
 * functions on their own. The helpers ahead of the fixture build image files in memory: encode
 * writes a real PNG or JPEG, and others patch such a file or spell out a broken one to reach a
 * given refusal. Stored changes go through the commands, and the results are read back through
 * them or by direct SQL. The refusal tests also check that what was stored before is still there.
 */
#include "invoices/profile.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <zlib.h>

#include <array>
#include <functional>

#include "invoices/calendar_date.h"
#include "invoices/commands.h"
#include "invoices/logo.h"
#include "invoices/test_support/fixture.h"

namespace invoices {
namespace {

// The bytes follow a fixed pattern, so a test can work out the value of any pixel; rows are packed
// without padding, which is why the PNG stride is w * channels.
std::vector<std::uint8_t> encode(int w, int h, int channels, bool jpeg) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7) % 251);
  std::vector<std::uint8_t> out;
  // The stb writers may hand over the file in several pieces, so the sink appends. It captures
  // nothing, because it must convert to a plain function pointer; the output vector travels
  // through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  if (jpeg)
    stbi_write_jpg_to_func(sink, &out, w, h, channels, pixels.data(), 90);
  else
    stbi_write_png_to_func(sink, &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

// A small JPEG whose frame header claims another size: the limits are
// checked from the header before any pixel is decoded.
std::vector<std::uint8_t> jpeg_claiming(int w, int h) {
  auto bytes = encode(16, 16, 3, true);
  // The bound i + 8 keeps the last patched byte inside the file.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    // FF C0 marks a baseline frame header. After the marker come two length bytes and one
    // precision byte, then the height at offset 5 and the width at offset 7, high byte first. A
    // height of 5001 (0x1389) is written as 0x13, 0x89.
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = static_cast<std::uint8_t>(h >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(h);
      bytes[i + 7] = static_cast<std::uint8_t>(w >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(w);
      return bytes;
    }
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so the unpatched file is still
  // returned.
  ADD_FAILURE() << "no frame header";
  return bytes;
}

// A small PNG whose IHDR claims another size (its checksum no longer
// matches, so only a header check can get past it).
std::vector<std::uint8_t> png_claiming(std::uint32_t w, std::uint32_t h) {
  auto bytes = encode(16, 16, 3, false);
  // The signature takes 8 bytes and the IHDR length and type another 8, so the width starts at
  // byte 16 and the height at byte 20, both with the high byte first. A width of 20000 becomes 00
  // 00 4E 20.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    bytes[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  return bytes;
}

// An RGB PNG whose tRNS chunk marks one colour transparent.
std::vector<std::uint8_t> png_with_colour_key(int w, int h, std::array<std::uint8_t, 3> key) {
  auto bytes = encode(w, h, 3, false);
  // The chunk holds a length of 6, its type, and three 16-bit samples. The image has 8 bits per
  // channel, so the high byte of each sample is 0.
  std::vector<std::uint8_t> chunk = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, key[0], 0, key[1], 0, key[2]};
  // A PNG checksum covers the type and the data but not the length, hence the skip of 4 bytes. It
  // must be right here, since this file is meant to be accepted.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
  // Offset 33 is the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4
  // checksum bytes. The tRNS chunk has to come before the pixel data.
  bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());  // right after IHDR
  return bytes;
}

// A JPEG whose scan uses Huffman tables it never defines (a decoder that
// does not refuse it reads tables from memory it never set).
std::vector<std::uint8_t> jpeg_with_undefined_tables() {
  return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
          0x00, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
          0x63, 0x63, 0x63, 0x63, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x04, 0x00, 0x05, 0x03, 0x01, 0x22,
          0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00, 0x15, 0x00, 0x01, 0x01, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x06, 0xFF, 0xC4,
          0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00,
          0x3F, 0x00, 0x8D, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63};
}

// A 1 x 1 PNG whose pixel data chunk claims 1.9 GB and holds a few bytes: a
// decoder that allocates by the claim asks for 1.9 GB.
std::vector<std::uint8_t> png_with_huge_idat_claim() {
  auto bytes = encode(1, 1, 3, false);
  const std::size_t idat = 33;  // right after IHDR
  // The patch below is only meaningful if the encoder puts the pixel data straight after IHDR;
  // otherwise it would change the length of some other chunk.
  EXPECT_EQ(std::string(bytes.begin() + idat + 4, bytes.begin() + idat + 8), "IDAT");
  const std::uint32_t claim = 1'900'000'000;
  for (int i = 0; i < 4; ++i) bytes[idat + i] = static_cast<std::uint8_t>(claim >> (24 - 8 * i));
  return bytes;
}

struct Decoded {
  int width = 0, height = 0, channels = 0;
};

// Reads the size and channel count without decoding the pixels, so a passing check says nothing
// about the image data.
Decoded png_info(const std::vector<std::uint8_t>& png) {
  Decoded d;
  EXPECT_TRUE(
      stbi_info_from_memory(png.data(), static_cast<int>(png.size()), &d.width, &d.height, &d.channels));
  return d;
}

class ProfileTest : public testing::InvoiceFixture {
 protected:
  // A valid starting point that each case then alters. The terms of 15 differ from the struct's
  // default of 30, so a value lost on the way would show.
  static ProfileInput input() {
    ProfileInput p;
    p.name = "Kestrel Design Studio";
    p.address = "221 Larkspur Lane\nPortland, OR 97205";
    p.default_terms_days = 15;
    return p;
  }

  // On an unexpected success the helper records a failure and returns an empty string, because
  // there is no error to read from the result.
  std::string update_error(const ProfileInput& p) {
    auto r = commands::update_invoice_profile(access_, p);
    EXPECT_FALSE(r);
    return r ? std::string() : r.error();
  }
};

TEST_F(ProfileTest, StoresTrimmedFieldsAndAnswersTheStoredProfile) {
  ProfileInput p = input();
  p.name = "  Kestrel Design Studio  ";
  p.email = "   ";
  p.phone = " +1 503 555 0199 ";
  p.next_number = 12;
  auto r = commands::update_invoice_profile(access_, p);
  ASSERT_TRUE(r) << r.error();
  const int year = local_year();
  // Comparing the whole dump fixes the key order as well as the values. The blank email has become
  // null, and the phone has lost its outer spaces but kept the inner ones.
  EXPECT_EQ(r->dump(),
            "{\"name\":\"Kestrel Design Studio\",\"address\":\"221 Larkspur Lane\\nPortland, OR 97205\","
            "\"email\":null,\"phone\":\"+1 503 555 0199\",\"paymentInstructions\":null,"
            "\"defaultNotes\":null,\"defaultTermsDays\":15,\"hasLogo\":false,\"numberYear\":" +
                std::to_string(year) + ",\"nextNumber\":12}");
  auto read = commands::get_invoice_profile(access_);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->dump(), r->dump());
  EXPECT_EQ(count("SELECT updated_at FROM invoice_profile"), now_);
}

TEST_F(ProfileTest, RefusesTheFirstBadFieldAndChangesNothing) {
  std::string e120;
  // Each é takes two bytes in UTF-8, so this name is 240 bytes but 120 characters. It is accepted
  // below only because the limit counts characters.
  for (int i = 0; i < 120; ++i) e120 += "\xC3\xA9";
  struct Case {
    const char* name;
    std::function<void(ProfileInput&)> change;
    const char* message;
  };
  // The length cases sit one past their limits, and the blank fifth line of the nine-line address
  // counts as a line. The next number 0 is refused only after the row has been updated inside the
  // transaction, so that case also proves the rollback.
  const Case cases[] = {
      {"121-character name",
       [](ProfileInput& p) {
         // Two fields are wrong here; the name is checked before the terms, so its message must be
         // the one returned.
         p.name = std::string(121, 'n');
         p.default_terms_days = -1;
       },
       "Business name is too long"},
      {"9-line address", [](ProfileInput& p) { p.address = "1\n2\n3\n4\n\n6\n7\n8\n9"; },
       "Address is too long (500 characters, 8 lines)"},
      {"501-character address", [](ProfileInput& p) { p.address = std::string(501, 'a'); },
       "Address is too long (500 characters, 8 lines)"},
      {"terms -1", [](ProfileInput& p) { p.default_terms_days = -1; },
       "Payment terms must be between 0 and 365 days"},
      {"long email", [](ProfileInput& p) { p.email = std::string(121, 'e'); }, "Email is too long"},
      {"long phone", [](ProfileInput& p) { p.phone = std::string(121, '1'); }, "Phone is too long"},
      {"long instructions", [](ProfileInput& p) { p.payment_instructions = std::string(2001, 'p'); },
       "Payment instructions is too long"},
      {"long notes", [](ProfileInput& p) { p.default_notes = std::string(2001, 'n'); }, "Notes is too long"},
      {"next number 0", [](ProfileInput& p) { p.next_number = 0; },
       "The next invoice number must be between 1 and 99999"},
  };
  for (const auto& c : cases) {
    ProfileInput p = input();
    // The stored name is still empty at this point, so any write that slipped through would show
    // up in the query below. This loop must therefore run before the accepted cases, which do
    // store names.
    p.name = "Changed";
    c.change(p);
    EXPECT_EQ(update_error(p), c.message) << c.name;
    EXPECT_EQ(conn().query_value<std::string>("SELECT name FROM invoice_profile").value(), "") << c.name;
  }

  // Values on the limit pass. The address has eight lines followed by blank ones that trimming
  // removes, and an empty name and address are allowed.
  const std::function<void(ProfileInput&)> accepted[] = {
      [&](ProfileInput& p) { p.name = e120; },
      [](ProfileInput& p) { p.address = "1\n2\n3\n4\n5\n6\n7\n8\n\n  \n"; },
      [](ProfileInput& p) { p.default_terms_days = 365; },
      [](ProfileInput& p) {
        p.name = "";
        p.address = "";
      },
  };
  for (const auto& change : accepted) {
    ProfileInput p = input();
    change(p);
    auto r = commands::update_invoice_profile(access_, p);
    EXPECT_TRUE(r) << r.error();
  }
}

TEST_F(ProfileTest, DecodesTheProfileArgumentStrictly) {
  auto decode = [](const char* text) { return ProfileInput::from_value(json::parse_text(text).value()); };
  EXPECT_EQ(decode(R"({"address":"","defaultTermsDays":1})").error(), "missing field `name`");
  // The parsed value is unwrapped before decoding, so this message comes from from_value, which
  // refuses a repeated key instead of taking the last one.
  EXPECT_EQ(decode(R"({"name":"a","name":"b","address":"","defaultTermsDays":1})").error(),
            "duplicate field `name`");
  // Decoding is strict about missing and repeated keys only to a point: an unknown key is ignored,
  // null counts as absent for an optional field, and terms of -1 pass because update_profile
  // checks the range.
  auto ok = decode(R"({"name":"a","address":"","defaultTermsDays":-1,"nextNumber":null,"other":1})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->default_terms_days, -1);
  EXPECT_FALSE(ok->next_number);
}

TEST_F(ProfileTest, StoresLogosAsPngsThatFitTheBox) {
  // Logos are shrunk to fit 720 x 224 with their proportions kept, and smaller ones are not
  // enlarged. For 3000 x 1000 the height decides: 224 / 1000 gives a width of 672. For 100 x 2000
  // the factor is 0.112, so 11.2 rounds to 11.
  struct Case {
    int w, h, channels;
    bool jpeg;
    int stored_w, stored_h, stored_channels;
  } cases[] = {
      {3000, 1000, 3, false, 672, 224, 3}, {720, 224, 4, false, 720, 224, 4},
      {100, 2000, 3, true, 11, 224, 3},    {40, 20, 1, false, 40, 20, 3},  // grey becomes RGB
      {40, 20, 2, false, 40, 20, 4},                                       // grey with alpha becomes RGBA
  };
  for (const auto& c : cases) {
    auto file = encode(c.w, c.h, c.channels, c.jpeg);
    ASSERT_TRUE(commands::set_invoice_logo(access_, &file));
    auto stored = commands::get_invoice_logo(access_);
    ASSERT_TRUE(stored) << stored.error();
    Decoded d = png_info(*stored);
    EXPECT_EQ(d.width, c.stored_w) << c.w << "x" << c.h;
    EXPECT_EQ(d.height, c.stored_h) << c.w << "x" << c.h;
    EXPECT_EQ(d.channels, c.stored_channels) << c.w << "x" << c.h;
    // 0x89 is the first byte of the PNG signature, so the JPEG case shows that the file was
    // converted and not stored as uploaded.
    EXPECT_EQ(stored->at(0), 0x89);
  }
  EXPECT_EQ(conn().query_value<std::string>("SELECT logo_mime FROM invoice_profile").value(), "image/png");
  EXPECT_EQ(commands::get_invoice_profile(access_).value()["hasLogo"], true);

  ASSERT_TRUE(commands::clear_invoice_logo(access_));
  // Without a logo the command succeeds with no bytes; it does not report an error.
  EXPECT_TRUE(commands::get_invoice_logo(access_).value().empty());
  EXPECT_EQ(commands::get_invoice_profile(access_).value()["hasLogo"], false);
  ASSERT_TRUE(commands::clear_invoice_logo(access_)) << "clearing twice is fine";
}

TEST_F(ProfileTest, RefusesLogosByTheirBytesAndKeepsTheStoredOne) {
  auto good = encode(30, 10, 3, false);
  ASSERT_TRUE(commands::set_invoice_logo(access_, &good));
  const auto before = commands::get_invoice_logo(access_).value();

  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  std::vector<std::uint8_t> webp = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'};
  std::vector<std::uint8_t> pdf = {'%', 'P', 'D', 'F', '-', '1', '.', '7'};
  std::vector<std::uint8_t> oversized(kMaxLogoBytes + 1, 0);
  // Only the 8 signature bytes are real and the rest is zeros. One byte over the limit is refused
  // for its size, while a file exactly on the limit passes that check and fails at decoding, so
  // the two messages pin down the boundary.
  std::copy(good.begin(), good.begin() + 8, oversized.begin());
  std::vector<std::uint8_t> at_limit(kMaxLogoBytes, 0);
  std::copy(good.begin(), good.begin() + 8, at_limit.begin());
  std::vector<std::uint8_t> truncated(good.begin(),
                                      good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<std::uint8_t> corrupt = good;
  // Bytes 0 to 39 stay intact, which covers the signature and IHDR. The type and size checks
  // therefore pass, and the refusal has to come from decoding.
  for (std::size_t i = 40; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;

  // The pixel limit is inclusive: 8000 x 5000 is exactly 40,000,000 and goes on to the decoder,
  // while 8000 x 5001 (40,008,000) and 20000 x 2001 (40,020,000) are refused from the header. A
  // side of 0 gets the same message as an image that is too large.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"empty", {}, "The logo file is empty"},
      {"over 5 MB", oversized, "Logos can be at most 5 MB"},
      {"exactly 5 MB is considered", at_limit, "That image could not be read"},
      {"GIF", gif, "Choose a PNG or JPEG logo"},
      {"WebP", webp, "Choose a PNG or JPEG logo"},
      {"PDF", pdf, "Choose a PNG or JPEG logo"},
      {"JPEG of 8000 x 5001", jpeg_claiming(8000, 5001),
       "That image is too large; use one under 40 megapixels"},
      {"PNG of 20000 x 2001", png_claiming(20000, 2001),
       "That image is too large; use one under 40 megapixels"},
      {"PNG wider than the decoder reads", png_claiming(16'777'217, 3),
       "That image is too large; use one under 40 megapixels"},
      // Exactly 40,000,000 pixels pass the limit; this body then fails to decode.
      {"PNG claiming 8000 x 5000", png_claiming(8000, 5000), "That image could not be read"},
      {"PNG of 0 x 10", png_claiming(0, 10), "That image is too large; use one under 40 megapixels"},
      {"PNG of 10 x 0", png_claiming(10, 0), "That image is too large; use one under 40 megapixels"},
      {"PNG claiming 4000 x 4000", png_claiming(4000, 4000), "That image could not be read"},
      {"truncated PNG", truncated, "That image could not be read"},
      {"corrupt PNG", corrupt, "That image could not be read"},
      {"JPEG with undefined Huffman tables", jpeg_with_undefined_tables(), "That image could not be read"},
      {"PNG whose pixel data claims 1.9 GB", png_with_huge_idat_claim(), "That image could not be read"},
  };
  for (const auto& c : cases) {
    auto r = commands::set_invoice_logo(access_, &c.bytes);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
  // A null pointer means no bytes were passed at all, and has its own message apart from the empty
  // file above.
  EXPECT_EQ(commands::set_invoice_logo(access_, nullptr).error(), "Expected the logo image bytes");
  EXPECT_EQ(commands::get_invoice_logo(access_).value(), before);
}

TEST_F(ProfileTest, KeepsAColourKeyedPngTransparent) {
  // encode() fills pixel i's bytes with (3i + k) * 7 % 251, so pixel 0 is (0, 7, 14).
  auto file = png_with_colour_key(30, 10, {0, 7, 14});
  ASSERT_TRUE(commands::set_invoice_logo(access_, &file));
  auto stored = commands::get_invoice_logo(access_).value();
  int w = 0, h = 0, n = 0;
  // A requested channel count of 0 keeps the channels of the stored file. The smart pointer frees
  // the pixels even when an ASSERT below leaves the test early.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> px(
      stbi_load_from_memory(stored.data(), static_cast<int>(stored.size()), &w, &h, &n, 0), stbi_image_free);
  ASSERT_TRUE(px);
  ASSERT_EQ(n, 4) << "stored as RGBA";
  // Index 3 is the alpha of pixel 0, which has the keyed colour; index 7 is that of pixel 1, which
  // is (21, 28, 35) and stays opaque. At 30 x 10 the logo already fits, so no scaling blends the
  // two.
  EXPECT_EQ(px.get()[3], 0) << "the keyed colour stays transparent";
  EXPECT_EQ(px.get()[7], 255);
}

TEST(LogoSize, FitsWithinTheBoxRoundingEachSide) {
  // The thin images check the lower bound of a side: 5000 x 1 shrinks by 0.144, and the height
  // would round to 0 but is kept at 1.
  struct Case {
    int w, h;
    Size fitted;
  } cases[] = {{3000, 1000, {672, 224}}, {720, 224, {720, 224}}, {100, 2000, {11, 224}},
               {10, 10, {10, 10}},       {5000, 1, {720, 1}},    {1, 5000, {1, 224}}};
  for (const auto& c : cases) EXPECT_EQ(fitted_logo_size(c.w, c.h), c.fitted) << c.w << "x" << c.h;
}

TEST(LogoResize, KeepsFlatColoursAndTransparentEdgesClean) {
  // A flat colour stays flat; transparent pixels do not darken their
  // opaque neighbours (colours are filtered premultiplied).
  std::vector<std::uint8_t> rgba;
  // The left 40 columns are opaque and the right 40 are transparent black. Shrinking 80 x 40 to 20
  // x 10 puts the edge between output columns 9 and 10.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) {
      bool opaque = x < 40;
      if (opaque)
        rgba.insert(rgba.end(), {200, 100, 50, 255});
      else
        rgba.insert(rgba.end(), {0, 0, 0, 0});
    }
  }
  auto out = resize_lanczos3(rgba, 80, 40, 4, 20, 10);
  ASSERT_EQ(out.size(), 20u * 10u * 4u);
  for (int x = 0; x < 20; ++x) {
    const std::uint8_t* p = &out[static_cast<std::size_t>(5 * 20 + x) * 4];
    // Nearly transparent pixels are skipped, since dividing a colour by a small alpha magnifies
    // rounding errors.
    if (p[3] > 32) {
      EXPECT_NEAR(p[0], 200, 8) << x;
      EXPECT_NEAR(p[1], 100, 8) << x;
      EXPECT_NEAR(p[2], 50, 8) << x;
    }
  }
  // Columns 2 and 17 are centred on source columns near 10 and 70, about 30 from the edge, so
  // their alpha must be exactly 255 and 0.
  EXPECT_EQ(out[(5 * 20 + 2) * 4 + 3], 255);
  EXPECT_EQ(out[(5 * 20 + 17) * 4 + 3], 0);
}

}  // namespace
}  // namespace invoices
