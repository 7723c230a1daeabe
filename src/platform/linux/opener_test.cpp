/*
 * Runs checked_uri over a table of accepted and refused targets, with a real folder and file in a
 * temporary directory, and compares two refusal sentences word for word. Nothing is launched, as
 * open_uri is not called.
 */
#include "platform/linux/opener.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace platform::opener {
namespace {

TEST(Opener, OnlyWebMailAndTelephoneAddressesAndExistingFoldersPass) {
  testing_support::TempDir dir;
  const std::string folder = (dir.path() / "My notes").string();
  std::filesystem::create_directory(folder);
  const std::string file = (dir.path() / "plain.txt").string();
  // The file has to exist, so that its refusal shows that only folders pass and not just that the
  // path is missing.
  std::FILE* f = std::fopen(file.c_str(), "w");
  std::fclose(f);

  struct Case {
    std::string target;
    std::string uri;  // empty: refused
  };
  // The last target gives its length, 20 characters of address, the NUL and 4 more, because a
  // plain literal would end at the NUL and pass as a good address.
  const Case cases[] = {
      {"https://example.com/docs?a=1#top", "https://example.com/docs?a=1#top"},
      {"HTTP://Example.com", "HTTP://Example.com"},
      {"mailto:me@example.com", "mailto:me@example.com"},
      {"tel:+44-20-7946-0000", "tel:+44-20-7946-0000"},
      {"tel:", ""},
      {folder, "file://" + dir.path().string() + "/My%20notes"},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"x-apple.systempreferences:com.apple.LoginItems-Settings.extension", ""},
      {"http://", ""},
      {"https://exa mple.com", ""},
      {"mailto:", ""},
      {"notes", ""},
      {"", ""},
      {file, ""},
      {folder + "/missing", ""},
      {std::string("https://example.com/\0evil", 25), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto uri = checked_uri(c.target);
    if (c.uri.empty()) {
      EXPECT_FALSE(uri);
    } else {
      ASSERT_TRUE(uri) << uri.error();
      // Accepted addresses come back unchanged, capitals included; only the folder is rewritten,
      // its blank as %20.
      EXPECT_EQ(*uri, c.uri);
    }
  }
  EXPECT_EQ(checked_uri("ftp://example.com").error(),
            "Cannot open ftp://example.com: only web addresses (http, https), mail and telephone addresses "
            "(mailto, tel) and existing folders can be opened");
  EXPECT_EQ(checked_uri("/no/such/folder").error(), "The folder /no/such/folder does not exist");
}

}  // namespace
}  // namespace platform::opener
