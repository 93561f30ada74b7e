#include "host/frame/gc_lock.h"

#include "host/frame/error.h"

namespace host {

namespace {
int32_t Mask(int index) {
  // A negative index would shift by a negative amount; it is as wrong as 30.
  if (index < 0 || index >= GCLock::kMaxIndex) throw Error("index out of range");
  return static_cast<int32_t>(1u << static_cast<unsigned>(index));
}
}  // namespace

bool GCLock::IsLockedIndex(int index) const {
  return (bits & Mask(index)) != 0;
}

bool GCLock::LockIndex(int index) {
  int32_t m = Mask(index);
  if (bits & m) return false;
  bits |= m;
  return true;
}

bool GCLock::UnlockIndex(int index) {
  int32_t m = Mask(index);
  if (!(bits & m)) return false;
  bits &= ~m;
  return true;
}

}  // namespace host
