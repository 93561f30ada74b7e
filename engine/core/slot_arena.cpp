#include "engine/core/slot_arena.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace engine {

SlotArena::SlotArena(size_t object_size) : slot_((object_size + kLine - 1) / kLine * kLine) {}

void* SlotArena::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (FreeSlot* s = free_) {
    free_ = s->next;
    return s;
  }
  if (static_cast<size_t>(end_ - next_) < slot_) {
    // Blocks live as long as the program: objects come and go, the slots are reused.
    void* block = std::aligned_alloc(kBlock, kBlock);
    if (!block) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice only: where the system has no huge pages to give, the block stays as it is.
    madvise(block, kBlock, MADV_HUGEPAGE);
#endif
    next_ = static_cast<char*>(block);
    end_ = next_ + kBlock;
  }
  void* s = next_;
  next_ += slot_;
  return s;
}

void SlotArena::Give(void* slot) noexcept {
  if (!slot) return;
  std::lock_guard<std::mutex> lock(mutex_);
  auto* s = static_cast<FreeSlot*>(slot);
  s->next = free_;
  free_ = s;
}

}  // namespace engine
