#include "engine/core/object.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {

std::atomic<std::atomic<uint32_t>*> LifeTable::chunks_[LifeTable::kMaxChunks];
std::atomic<uint64_t> LifeTable::releases_{0};

namespace {

// Objects may be made and deleted off the main thread (loaders): slots are handed out and
// taken back under a lock. Kept alive to the end of the program (objects outlive statics).
struct Slots {
  std::mutex mutex;
  std::vector<uint32_t> free;
  uint32_t next = 0;
};
Slots& TheSlots() {
  static Slots* s = new Slots;
  return *s;
}

}  // namespace

LifeTable::Ticket LifeTable::Acquire() {
  Slots& s = TheSlots();
  std::lock_guard lock(s.mutex);
  uint32_t slot;
  if (!s.free.empty()) {
    slot = s.free.back();
    s.free.pop_back();
  } else {
    slot = s.next++;
    const uint32_t chunk = slot >> kChunkBits;
    if (chunk >= kMaxChunks) {
      std::fputs("engine: too many live objects\n", stderr);
      std::abort();
    }
    if (!chunks_[chunk].load(std::memory_order_relaxed))
      chunks_[chunk].store(new std::atomic<uint32_t>[kChunkSize](), std::memory_order_release);
  }
  const std::atomic<uint32_t>& entry =
      chunks_[slot >> kChunkBits].load(std::memory_order_relaxed)[slot & (kChunkSize - 1)];
  return Ticket{slot, entry.load(std::memory_order_relaxed)};
}

void LifeTable::Release(uint32_t slot) {
  Slots& s = TheSlots();
  std::lock_guard lock(s.mutex);
  chunks_[slot >> kChunkBits].load(std::memory_order_relaxed)[slot & (kChunkSize - 1)].fetch_add(
      1, std::memory_order_relaxed);
  releases_.fetch_add(1, std::memory_order_release);
  s.free.push_back(slot);
}

}  // namespace engine
