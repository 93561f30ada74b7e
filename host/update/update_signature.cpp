/*
 * Turns a hex key text into raw bytes and has OpenSSL check an Ed25519 signature over the whole
 * data in one call. Key and set-up problems raise Error, while a signature that does not fit gives
 * false.
 */
#include "host/update/update_signature.h"

#include <openssl/evp.h>

#include <memory>

#include "host/frame/error.h"

namespace host {

namespace {
constexpr size_t kKeySize = 32;
constexpr size_t kSignatureSize = 64;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// White space is dropped before the digits are counted, so a key wrapped over several lines still
// reads.
std::vector<uint8_t> KeyBytes(const std::string& hex) {
  std::string digits;
  for (char c : hex)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits.push_back(c);
  if (digits.size() != kKeySize * 2)
    throw Error("update signing key: 64 hex digits expected, got " + std::to_string(digits.size()) +
                " characters");
  std::vector<uint8_t> key(kKeySize);
  for (size_t i = 0; i < kKeySize; ++i) {
    int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) throw Error("update signing key: not a hex text");
    // Two digits make one byte: "3f" gives 3 * 16 + 15 = 63.
    key[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return key;
}
}  // namespace

bool VerifyUpdateSignature(const std::string& public_key_hex, const std::vector<uint8_t>& data,
                           const std::vector<uint8_t>& signature) {
  // The key is read before the signature's size is looked at, so a malformed key raises even when
  // the signature is malformed too.
  std::vector<uint8_t> key = KeyBytes(public_key_hex);
  if (signature.size() != kSignatureSize) return false;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
      &EVP_PKEY_free);
  if (!pkey) throw Error("update signing key: not an Ed25519 public key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // No digest is named because Ed25519 does its own hashing.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
    throw Error("update signing key: cannot start the signature check");
  // OpenSSL returns 1 for a match; 0 and negative error codes both become false.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), data.data(),
                          data.size()) == 1;
}

}  // namespace host
