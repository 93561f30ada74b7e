// Whole numbers read from the package's JSON settings files, checked against their range
// before any narrowing (an out-of-range number must not wrap or overflow).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace engine {

// v when it is a whole number from lo to hi; null for other values (other types, fractions,
// numbers out of range).
inline std::optional<int64_t> WholeNumberIn(const nlohmann::json& v, int64_t lo, int64_t hi) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (hi < 0 || u > static_cast<uint64_t>(hi) || static_cast<int64_t>(u) < lo)
      return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (!v.is_number_integer()) return std::nullopt;
  const int64_t i = v.get<int64_t>();
  if (i < lo || i > hi) return std::nullopt;
  return i;
}

}  // namespace engine
