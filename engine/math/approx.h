// Float comparison with a tolerance scaled to the operands, and whether the host runs
// inside the content editor (never, in this player).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Equal within a millionth of the larger magnitude, or within a few float epsilons near 0.
inline bool Approximately(float a, float b) {
  float scale = std::max(std::abs(a), std::abs(b));
  return std::abs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.f);
}

inline constexpr bool IsEditor() {
  return false;
}

}  // namespace engine
