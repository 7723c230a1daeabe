/*
 * Checks parsing and verification with keys and signatures made by TestSigner, so no fixed key
 * material is needed. The helper check runs the whole path from text to verdict, while some cases
 * call the parsers or verify directly to reach a particular step. Failures are compared by their
 * full message, which shows which step refused the input.
 */
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include "updater/test_signer.h"

namespace updater::minisign {
namespace {

using updater::testing_support::SignOptions;
using updater::testing_support::TestSigner;
using updater::testing_support::to_base64;

// Returns the first error of the three steps, so a malformed key hides problems in the signature.
util::Result<void, std::string> check(const std::string& key_text, const std::string& sig_text,
                                      std::string_view data) {
  auto key = parse_public_key(key_text);
  if (!key) return std::unexpected(key.error());
  auto sig = parse_signature(sig_text);
  if (!sig) return std::unexpected(sig.error());
  return verify(*key, *sig, data);
}

// Two signature forms, three shapes of the key and two of the signature make twelve combinations,
// each of which must verify.
TEST(Minisign, VerifiesBothFormsInEveryTextualShape) {
  TestSigner signer;
  const std::string data = "archive bytes\n";
  const std::string key_file = signer.public_key_file();
  const std::string key_line = key_file.substr(key_file.find('\n') + 1);
  for (bool prehashed : {true, false}) {
    const std::string sig = signer.sign(data, {.prehashed = prehashed});
    for (const std::string& key : {key_file, key_line, to_base64(key_file.data(), key_file.size())}) {
      for (const std::string& s : {sig, to_base64(sig.data(), sig.size())}) {
        auto r = check(key, s, data);
        // error() may only be called on a failed result, so the message is chosen by a condition.
        EXPECT_TRUE(r) << (r ? "" : r.error()) << " prehashed=" << prehashed;
      }
    }
  }
}

TEST(Minisign, RefusesTamperingWithTheDataTheKeyOrTheTrustedComment) {
  TestSigner signer, other;
  const std::string data = "archive bytes";
  const std::string sig = signer.sign(data);
  const std::string key = signer.public_key_file();

  // Another key under the same id: the signature itself fails.
  std::string other_key = other.public_key_file();
  auto k1 = parse_public_key(key), k2 = parse_public_key(other_key);
  ASSERT_TRUE(k1 && k2);
  // With the ids made equal, verify gets past check_key_id, and the differing key bytes must be
  // caught by the signature itself.
  k2->key_id = k1->key_id;

  std::string forged_comment = sig;
  // Only a letter of the trusted comment changes. The signature over the data still holds, so the
  // refusal has to come from the global signature.
  forged_comment.replace(forged_comment.find("timestamp"), 9, "timestamq");

  struct Case {
    const char* name;
    util::Result<void, std::string> result;
    std::string error;
  };
  // The results are computed while the table is built. "other key id" keeps the second key's own
  // id, because k2 was changed only after parsing and other_key is still the original text.
  const Case cases[] = {
      {"data changed", check(key, sig, "archive bytez"),
       "the signature does not match the downloaded archive"},
      {"data cut short", check(key, sig, "archive byte"),
       "the signature does not match the downloaded archive"},
      {"other key id", check(other_key, sig, data),
       "the update was signed with another key (key id " + key_id_text(k1->key_id) + ", expected " +
           key_id_text(parse_public_key(other_key)->key_id) + ")"},
      {"other key, same id", verify(*k2, *parse_signature(sig), data),
       "the signature does not match the downloaded archive"},
      {"trusted comment changed", check(key, forged_comment, data),
       "the signature's trusted comment does not verify"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result) << c.name;
    EXPECT_EQ(c.result.error(), c.error) << c.name;
  }
}

TEST(Minisign, RefusesTextsThatAreNotMinisignFiles) {
  TestSigner signer;
  std::string sig = signer.sign("x");
  // Two letters are swapped for two others, so the line still decodes to 74 bytes, passes the size
  // check and reaches the algorithm check.
  std::string wrong_algorithm = sig;
  // The signature line starts with base64 of "ED"; "RU" decodes to another algorithm.
  wrong_algorithm.replace(wrong_algorithm.find('\n') + 1, 2, "QU");
  struct Case {
    std::string text;
    std::string error;
  };
  // The second case searches for a line break from before the final character, which cuts off the
  // global signature line and leaves three lines where four are needed.
  const Case signatures[] = {
      {"", "the update signature is not a minisign signature"},
      {sig.substr(0, sig.rfind('\n', sig.size() - 2)), "the update signature is not a minisign signature"},
      {"untrusted comment: x\nnot base64!\ntrusted comment: t\nAAAA\n",
       "the update signature is not a minisign signature"},
      {wrong_algorithm, "the update signature uses an unsupported algorithm"},
  };
  for (const auto& c : signatures) {
    auto r = parse_signature(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  // These fail in different ways: no line at all, one line that decodes to 2 bytes instead of 42,
  // and three lines where one or two are accepted.
  for (const char* key : {"", "RWQ=", "untrusted comment: a\nb\nc\n"}) {
    auto r = parse_public_key(key);
    ASSERT_FALSE(r) << key;
    EXPECT_EQ(r.error(), "the update public key is not a minisign public key");
  }
}

// Covers tabs and spaces as separators, a value with build metadata, and a field whose name merely
// ends in "version:".
TEST(Minisign, ReadsTheVersionFieldOfATrustedComment) {
  EXPECT_EQ(trusted_version("timestamp:1700000000\tfile:a.tar.gz\tversion:1.4.0"), "1.4.0");
  EXPECT_EQ(trusted_version("version:1.4.0+b7 file:x"), "1.4.0+b7");
  EXPECT_EQ(trusted_version("timestamp:1700000000\tfile:a.tar.gz"), std::nullopt);
  EXPECT_EQ(trusted_version("myversion:1.4.0"), std::nullopt);
  EXPECT_EQ(trusted_version(""), std::nullopt);
}

}  // namespace
}  // namespace updater::minisign
