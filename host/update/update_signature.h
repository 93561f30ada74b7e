// Checks the detached Ed25519 signature that the update server publishes next to an update
// info table, so that downloaded script code runs only when the deployment signed it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// True when signature (64 bytes) signs data under the raw Ed25519 public key given as 64 hex
// digits. A malformed key raises host::Error; a wrong or malformed signature gives false.
bool VerifyUpdateSignature(const std::string& public_key_hex, const std::vector<uint8_t>& data,
                           const std::vector<uint8_t>& signature);

}  // namespace host
