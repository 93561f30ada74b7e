// Storage for many objects of one size: cache-line-aligned slots carved from large blocks the
// OS may back with huge pages, so that a pass over thousands of them touches few pages.
#pragma once

#include <cstddef>
#include <mutex>

namespace engine {

class SlotArena {
 public:
  // Slots of at least object_size bytes, rounded up to whole cache lines.
  explicit SlotArena(size_t object_size);
  SlotArena(const SlotArena&) = delete;
  SlotArena& operator=(const SlotArena&) = delete;

  // A free slot (the one given back last first); throws std::bad_alloc when memory runs out.
  void* Take();
  void Give(void* slot) noexcept;
  size_t slot_size() const { return slot_; }

  // Memory checkers see each object as its own allocation only on the plain heap.
  static constexpr bool kPlainHeap =
#if defined(__SANITIZE_ADDRESS__)
      true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
      true;
#else
      false;
#endif
#else
      false;
#endif

 private:
  struct FreeSlot {
    FreeSlot* next;
  };
  static constexpr size_t kLine = 64;
  static constexpr size_t kBlock = size_t{2} << 20;  // one huge page
  std::mutex mutex_;
  const size_t slot_;
  FreeSlot* free_ = nullptr;
  char* next_ = nullptr;  // the untouched rest of the newest block
  char* end_ = nullptr;
};

}  // namespace engine
