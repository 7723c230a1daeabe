// Tests only: a throw-away minisign key pair made with libsodium when the test
// runs, signing data the way the minisign tool does (legacy "Ed" or prehashed
// "ED", the trusted comment bound by the global signature). No private key is
// ever stored.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace updater::testing_support {

inline std::string to_base64(const void* data, std::size_t n) {
  std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), n,
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

struct SignOptions {
  bool prehashed = true;
  std::string trusted_comment = "timestamp:1700000000\tfile:update.tar.gz";
};

class TestSigner {
 public:
  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key_.data(), secret_key_.data());
    randombytes_buf(key_id_.data(), key_id_.size());
  }

  // The public-key file's text: comment line and key line.
  std::string public_key_file() const {
    std::array<std::uint8_t, 42> raw{};
    raw[0] = 'E';
    raw[1] = 'd';
    std::memcpy(raw.data() + 2, key_id_.data(), 8);
    std::memcpy(raw.data() + 10, public_key_.data(), 32);
    return "untrusted comment: minisign public key\n" + to_base64(raw.data(), raw.size()) + "\n";
  }

  // The signature file's text for `data`.
  std::string sign(std::string_view data, const SignOptions& o = {}) const {
    std::array<std::uint8_t, 64> hash{};
    const auto* msg = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t len = data.size();
    if (o.prehashed) {
      crypto_generichash(hash.data(), hash.size(), msg, len, nullptr, 0);
      msg = hash.data();
      len = hash.size();
    }
    std::array<std::uint8_t, 74> sig{};
    sig[0] = 'E';
    sig[1] = o.prehashed ? 'D' : 'd';
    std::memcpy(sig.data() + 2, key_id_.data(), 8);
    crypto_sign_detached(sig.data() + 10, nullptr, msg, len, secret_key_.data());
    std::string global(reinterpret_cast<const char*>(sig.data() + 10), 64);
    global += o.trusted_comment;
    std::array<std::uint8_t, 64> global_sig{};
    crypto_sign_detached(global_sig.data(), nullptr, reinterpret_cast<const unsigned char*>(global.data()),
                         global.size(), secret_key_.data());
    return "untrusted comment: signature from minisign secret key\n" + to_base64(sig.data(), sig.size()) +
           "\ntrusted comment: " + o.trusted_comment + "\n" +
           to_base64(global_sig.data(), global_sig.size()) + "\n";
  }

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key_{};
  std::array<std::uint8_t, 8> key_id_{};
};

}  // namespace updater::testing_support
