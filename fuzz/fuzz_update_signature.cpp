// The update table's signature check on outside bytes: the signing key text from the
// resource defines, the detached signature and the table. Arbitrary texts either raise (a
// key that is not 64 hex digits) or give a verdict; a signature made with the harness's own
// key over the input verifies, with white space anywhere in the key text, and one changed
// signature bit makes it fail.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/update/update_signature.h"

namespace {

struct Signer {
  EVP_PKEY* key = nullptr;
  std::string public_hex;
  Signer() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) __builtin_trap();
    EVP_PKEY_CTX_free(ctx);
    unsigned char raw[32];
    size_t len = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != 32) __builtin_trap();
    static const char* kHex = "0123456789abcdef";
    for (unsigned char c : raw) {
      public_hex += kHex[c >> 4];
      public_hex += kHex[c & 15];
    }
  }
  std::vector<uint8_t> Sign(const std::vector<uint8_t>& data) const {
    std::vector<uint8_t> sig(64);
    size_t len = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx, sig.data(), &len, data.data(), data.size()) != 1 || len != 64)
      __builtin_trap();
    EVP_MD_CTX_free(ctx);
    return sig;
  }
};

bool IsKeyText(const std::string& text) {
  size_t digits = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
    ++digits;
  }
  return digits == 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Signer signer;
  fuzz::Input in(data, size);
  const std::string key_text = in.Short();
  const std::string signature = in.Short();
  const uint8_t spaces = in.Byte();
  const uint16_t flip = in.U16();
  const std::string table = in.Rest();
  const std::vector<uint8_t> bytes(table.begin(), table.end());

  try {
    host::VerifyUpdateSignature(key_text, bytes,
                                std::vector<uint8_t>(signature.begin(), signature.end()));
    if (!IsKeyText(key_text)) __builtin_trap();
  } catch (const std::exception&) {
    // A 64-digit text may still name no Ed25519 point; anything else must raise.
  }

  std::vector<uint8_t> sig = signer.Sign(bytes);
  std::string spaced = signer.public_hex;
  for (int i = 0; i < (spaces & 7); ++i)
    spaced.insert((spaces * 7 + i * 13) % (spaced.size() + 1), 1, " \t\r\n"[i & 3]);
  if (!host::VerifyUpdateSignature(spaced, bytes, sig)) __builtin_trap();
  sig[(flip >> 3) % sig.size()] ^= static_cast<uint8_t>(1u << (flip & 7));
  if (host::VerifyUpdateSignature(signer.public_hex, bytes, sig)) __builtin_trap();
  return 0;
}
