// Minisign signatures checked with libsodium: the public key, the signature
// file (the legacy "Ed" form over the bytes and the prehashed "ED" form over
// their BLAKE2b-512 hash), the key id, and the global signature that binds the
// trusted comment. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace updater::minisign {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// A public key given as its key line (base64 of "Ed", key id and key), as the
// public-key file's text (comment line, then key line), or as the base64 of
// that file's text.
util::Result<PublicKey, std::string> parse_public_key(std::string_view text);

// A signature file's text (untrusted comment, signature line, trusted comment,
// global signature line), or the base64 of that text.
util::Result<Signature, std::string> parse_signature(std::string_view text);

// Refuses a signature made with another key than `key`, by key id.
util::Result<void, std::string> check_key_id(const PublicKey& key, const Signature& sig);

// Checks the key id, the signature over `data` and the global signature over
// the signature and the trusted comment. The failure says which of them failed.
util::Result<void, std::string> verify(const PublicKey& key, const Signature& sig, std::string_view data);

// The key id as minisign prints it: 16 upper-case hexadecimal digits of the
// little-endian number.
std::string key_id_text(const std::array<std::uint8_t, 8>& id);

// The value of the "version:" field of a trusted comment whose fields are
// separated by tabs or spaces, if it has one.
std::optional<std::string> trusted_version(std::string_view trusted_comment);

}  // namespace updater::minisign
