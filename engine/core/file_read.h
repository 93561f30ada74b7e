// Reading a whole file in one call, as text or as bytes: nullopt when the file cannot be
// opened or a read fails part-way, so that callers give their own error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

std::optional<std::string> ReadFileText(const std::string& path);
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

}  // namespace engine
