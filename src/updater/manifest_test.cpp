/*
 * Feeds JSON texts through the decoder and then through evaluate_manifest, covering an offer, the
 * ways to get no update, and the failures of both steps. Running version and platform are passed
 * in as arguments, so the results don't depend on the machine; only the last test looks at the
 * build's own key.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

json::Result<Manifest> manifest(std::string_view text) { return json::from_text<Manifest>(text); }

// The leading "v" must be gone from the offered version, and the entry for the other platform must
// neither disturb decoding nor be picked.
TEST(Manifest, OffersANewerVersionWithAnEntryForThisPlatform) {
  auto m = manifest(R"({"version": "v1.4.0", "notes": "New", "pub_date": "2026-05-01T10:00:00Z",
    "platforms": {"linux-x86_64": {"url": "https://example.test/a.tar.gz", "signature": "sig"},
                  "darwin-aarch64": {"url": "https://example.test/b", "signature": "s"}}})");
  ASSERT_TRUE(m) << m.error();
  auto r = evaluate_manifest(*m, *Version::parse("1.3.0"), "linux-x86_64");
  ASSERT_TRUE(r) << r.error();
  const auto* offer = std::get_if<UpdateOffer>(&*r);
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->version, "1.4.0");
  EXPECT_EQ(offer->running_version, "1.3.0");
  EXPECT_EQ(offer->notes, "New");
  EXPECT_EQ(offer->entry.url, "https://example.test/a.tar.gz");
  EXPECT_EQ(offer->entry.signature, "sig");
}

TEST(Manifest, NoUpdateForTheSameOrAnOlderVersionOrAnotherPlatform) {
  struct Case {
    const char* running;
    const char* platform;
    std::optional<std::string> message;
  };
  auto m = manifest(R"({"version": "1.4.0", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})");
  ASSERT_TRUE(m) << m.error();
  // The third and fourth cases differ only in the running version: at 1.4.0 the missing platform
  // goes unmentioned, at 1.3.0 it is reported.
  const Case cases[] = {
      {"1.4.0", "linux-x86_64", std::nullopt},
      {"1.5.0", "linux-x86_64", std::nullopt},
      {"1.4.0", "linux-aarch64", std::nullopt},  // up to date: nothing to say about the platform
      {"1.3.0", "linux-aarch64", "no update available for this platform: linux-aarch64"},
  };
  for (const auto& c : cases) {
    auto r = evaluate_manifest(*m, *Version::parse(c.running), c.platform);
    ASSERT_TRUE(r) << r.error();
    // get_if gives null when the variant holds an offer, so the assertion must come before the
    // message is read.
    const auto* none = std::get_if<NoUpdate>(&*r);
    ASSERT_NE(none, nullptr) << c.running << " " << c.platform;
    EXPECT_EQ(none->message, c.message);
  }
}

TEST(Manifest, RefusesAMalformedManifest) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The last case lists the fields by position in an array, which objects_only refuses. The
  // repeated "k" has two different addresses, so accepting either would be a guess.
  const Case cases[] = {
      {R"({"platforms": {}})", "missing field `version`"},
      {R"({"version": "1.4.0"})", "missing field `platforms`"},
      {R"({"version": "1.4.0", "platforms": {"linux-x86_64": {"url": "u"}}})", "missing field `signature`"},
      {R"({"version": "1.4.0", "platforms": []})", "invalid type: sequence, expected a map"},
      {R"({"version": "1.4.0", "platforms": {"k": {"url": "u", "signature": "s"}, "k": {"url": "v", "signature": "s"}}})",
       "duplicate field `k`"},
      {R"(["1.4.0", null, null, {}])", "invalid type: sequence, expected struct Manifest"},
  };
  for (const auto& c : cases) {
    auto r = manifest(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  // "1.4" lacks the third number, yet decoding succeeds because the version is only a string at
  // that point; evaluate_manifest is what refuses it.
  auto bad_version = manifest(R"({"version": "1.4", "platforms": {}})");
  ASSERT_TRUE(bad_version);
  auto r = evaluate_manifest(*bad_version, *Version::parse("1.3.0"), "linux-x86_64");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the update manifest's version \"1.4\" is not a semantic version");
}

TEST(Manifest, PlatformKeyNamesThisBuild) {
#if defined(__x86_64__)
  EXPECT_EQ(platform_key(), "linux-x86_64");
#else
  // Elsewhere only the first six characters, "linux-", are compared.
  EXPECT_EQ(platform_key().substr(0, 6), "linux-");
#endif
}

}  // namespace
}  // namespace updater
