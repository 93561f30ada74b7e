/*
 * Checks a set of thirty locks, index 0 to 29, kept as bits of one integer. Locking and unlocking
 * return whether the bit changed, and an index outside the range throws and leaves the bits alone.
 */
#include "host/frame/gc_lock.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using host::GCLock;

TEST(GCLockTest, LockAndUnlockReportWhetherTheBitChanged) {
  enum Op { kLock, kUnlock };
  struct Step {
    Op op;
    int index;
    bool result;
    int32_t bits_after;
  };
  // One lock runs through all rows, so each row starts from the bits the row before left and their
  // order matters.
  const Step steps[] = {
      {kLock, 3, true, 1 << 3},
      {kLock, 3, false, 1 << 3},
      {kLock, 0, true, (1 << 3) | 1},
      {kLock, 29, true, (1 << 29) | (1 << 3) | 1},
      {kUnlock, 0, true, (1 << 29) | 8},
      {kUnlock, 29, true, 1 << 3},
      {kUnlock, 3, true, 0},
      {kUnlock, 3, false, 0},
  };
  GCLock lock;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.op == kLock ? "lock " : "unlock ") << s.index);
    bool r = s.op == kLock ? lock.LockIndex(s.index) : lock.UnlockIndex(s.index);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(lock.Bits(), s.bits_after);
    EXPECT_EQ(lock.IsLocked(), s.bits_after != 0);
    EXPECT_EQ(lock.IsLockedIndex(s.index), s.op == kLock);
  }
  EXPECT_FALSE(lock.IsLocked());
}

TEST(GCLockTest, IndexOutsideThirtyBitsIsRefusedWithoutChange) {
  GCLock lock;
  // With a bit already set, a refused call that changed anything would show in the final check.
  lock.LockIndex(5);
  const std::function<void(int)> ops[] = {
      [&](int i) { lock.LockIndex(i); },
      [&](int i) { lock.UnlockIndex(i); },
      [&](int i) { lock.IsLockedIndex(i); },
  };
  for (int index : {30, 31, 64, -1}) {
    for (const auto& op : ops) {
      SCOPED_TRACE(index);
      try {
        op(index);
        // Reached only if the call didn't throw.
        ADD_FAILURE() << "no error";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "index out of range");
      }
    }
  }
  EXPECT_EQ(lock.Bits(), 1 << 5);
}

}  // namespace
