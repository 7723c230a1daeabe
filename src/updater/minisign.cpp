/*
 * Turns minisign texts into fixed-size keys and signatures and verifies data against them with
 * libsodium. Both parsers take the same path: unwrap removes an outer base64 layer, lines splits
 * the text, base64 decodes the relevant lines, and copy_into fills the arrays once the sizes have
 * been checked. verify then compares key ids, checks the signature over the data, and last the one
 * that covers the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

#include <fmt/format.h>

namespace updater::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when the library is already initialised, so only a negative result is a
// failure. Without the library no check could be made, hence the abort.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();
  });
}

std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
  init_sodium();
  // Four characters give three bytes, and the extra 3 covers a partial group: a key line of 56
  // characters gets 45 bytes of room for its 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder can stop at a foreign character and still return 0.
  // Comparing end with the end of the text is what refuses trailing characters.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The results are views into text, so callers must keep that string alive. Blank lines at the end
// are dropped but inner ones kept: "a\r\n\nb\n\n" gives "a", "" and "b". An empty text gives no
// lines.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto at = text.find('\n');
    std::string_view line = text.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A text that is not itself a minisign file may be one in base64.
std::string unwrap(std::string_view text) {
  if (starts_with(text, kUntrusted)) return std::string(text);
  std::string compact;
  // Line breaks and spaces are removed so that wrapped base64 decodes too.
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ') compact += c;
  auto decoded = base64(compact);
  if (decoded) {
    std::string inner(decoded->begin(), decoded->end());
    // A bare key line is valid base64 as well, but decodes to raw key bytes without the comment
    // prefix, so it falls through and is returned as given.
    if (starts_with(inner, kUntrusted)) return inner;
  }
  return std::string(text);
}

// Reads exactly N bytes from the pointer, so the caller must have checked the source's length
// first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& dest, const std::uint8_t* from) {
  std::memcpy(dest.data(), from, N);
}

}  // namespace

util::Result<PublicKey, std::string> parse_public_key(std::string_view text) {
  std::string file = unwrap(text);
  auto ls = lines(file);
  std::string_view key_line;
  if (ls.size() == 2 && starts_with(ls[0], kUntrusted))
    key_line = ls[1];
  else if (ls.size() == 1)
    key_line = ls[0];
  else
    return std::unexpected("the update public key is not a minisign public key");
  auto bytes = base64(key_line);
  // 42 is 2 bytes of algorithm, 8 of key id and 32 of key; the offsets 2 and 10 below follow from
  // this.
  if (!bytes || bytes->size() != 42)
    return std::unexpected("the update public key is not a minisign public key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
    return std::unexpected("the update public key uses an unsupported algorithm");
  PublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

util::Result<Signature, std::string> parse_signature(std::string_view text) {
  std::string file = unwrap(text);
  auto ls = lines(file);
  if (ls.size() != 4 || !starts_with(ls[0], kUntrusted) || !starts_with(ls[2], kTrusted))
    return std::unexpected("the update signature is not a minisign signature");
  auto sig = base64(ls[1]);
  auto global = base64(ls[3]);
  // 74 is 2 bytes of algorithm, 8 of key id and 64 of signature. The global signature line carries
  // 64 bare bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return std::unexpected("the update signature is not a minisign signature");
  Signature out;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    out.prehashed = false;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    out.prehashed = true;
  else
    return std::unexpected("the update signature uses an unsupported algorithm");
  copy_into(out.key_id, sig->data() + 2);
  copy_into(out.signature, sig->data() + 10);
  // Copied because ls views the local file string, which ends with this function.
  out.trusted_comment = std::string(ls[2].substr(kTrusted.size()));
  copy_into(out.global_signature, global->data());
  return out;
}

util::Result<void, std::string> check_key_id(const PublicKey& key, const Signature& sig) {
  if (sig.key_id != key.key_id)
    return std::unexpected(fmt::format("the update was signed with another key (key id {}, expected {})",
                                       key_id_text(sig.key_id), key_id_text(key.key_id)));
  return {};
}

util::Result<void, std::string> verify(const PublicKey& key, const Signature& sig, std::string_view data) {
  init_sodium();
  if (auto same = check_key_id(key, sig); !same) return same;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t length = data.size();
  // Declared outside the branch because bytes may point into it until the signature has been
  // checked.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  if (sig.prehashed) {
    crypto_generichash(hash.data(), hash.size(), bytes, length, nullptr, 0);
    bytes = hash.data();
    length = hash.size();
  }
  if (crypto_sign_verify_detached(sig.signature.data(), bytes, length, key.key.data()) != 0)
    return std::unexpected("the signature does not match the downloaded archive");
  // The signed message is the 64 signature bytes followed directly by the comment text, so a
  // comment moved from another signature fails. Until this check passes, the trusted comment
  // proves nothing.
  std::string global(sig.signature.begin(), sig.signature.end());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                  key.key.data()) != 0)
    return std::unexpected("the signature's trusted comment does not verify");
  return {};
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  std::string out;
  // Starts from the last byte because the id is little-endian: bytes 01 to 08 print as
  // "0807060504030201". Testing before the decrement keeps the unsigned index from wrapping.
  for (std::size_t i = id.size(); i-- > 0;) out += fmt::format("{:02X}", id[i]);
  return out;
}

std::optional<std::string> trusted_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  while (!trusted_comment.empty()) {
    auto start = trusted_comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    trusted_comment.remove_prefix(start);
    auto end = trusted_comment.find_first_of(" \t");
    std::string_view field = trusted_comment.substr(0, end);
    // The prefix must begin the field, so "myversion:1.4.0" doesn't match. The first match wins,
    // and a bare "version:" gives an empty string, not nullopt.
    if (starts_with(field, kField)) return std::string(field.substr(kField.size()));
    if (end == std::string_view::npos) break;
    trusted_comment.remove_prefix(end);
  }
  return std::nullopt;
}

}  // namespace updater::minisign
