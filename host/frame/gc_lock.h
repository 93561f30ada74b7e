// A set of up to 30 independent reasons to block input handling, kept as the bits of one
// integer. Not a thread lock: cameras and touch input each hold one.
#pragma once

#include <cstdint>

namespace host {

class GCLock {
 public:
  static constexpr int kMaxIndex = 30;

  bool IsLocked() const { return bits != 0; }
  // The index operations raise "index out of range" for an index outside 0..29.
  bool IsLockedIndex(int index) const;
  // False, and no change, when the bit was already set.
  bool LockIndex(int index);
  // False, and no change, when the bit was not set.
  bool UnlockIndex(int index);
  int32_t Bits() const { return bits; }

  int32_t bits = 0;
};

}  // namespace host
