// Base of everything that lives in a scene, and the weak reference that scripts and
// host code hold to it: a reference to a deleted object reads as null, never dangles.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

// Every live object holds a slot of one table of generation numbers; deleting the object
// bumps its slot's number. A weak reference keeps the slot and the number it saw, so that
// checking it reads one entry of a dense table instead of a separate allocation per object.
class LifeTable {
 public:
  struct Ticket {
    uint32_t slot = 0;
    uint32_t generation = 0;
  };
  static Ticket Acquire();
  static void Release(uint32_t slot);
  static bool Alive(Ticket t) {
    const std::atomic<uint32_t>* chunk =
        chunks_[t.slot >> kChunkBits].load(std::memory_order_acquire);
    return chunk &&
           chunk[t.slot & (kChunkSize - 1)].load(std::memory_order_relaxed) == t.generation;
  }
  // How many slots were released so far: while it stays the same, no object was deleted,
  // and a reference found alive is still alive without reading its entry again.
  static uint64_t Releases() { return releases_.load(std::memory_order_acquire); }
  // Starts loading the entry Alive reads, for a pass over many tickets to ask ahead.
  static void Prefetch(Ticket t) {
    if (const std::atomic<uint32_t>* chunk =
            chunks_[t.slot >> kChunkBits].load(std::memory_order_relaxed))
      __builtin_prefetch(chunk + (t.slot & (kChunkSize - 1)));
  }

 private:
  static constexpr uint32_t kChunkBits = 12;
  static constexpr uint32_t kChunkSize = 1u << kChunkBits;
  static constexpr uint32_t kMaxChunks = 1u << 14;  // 64 million objects at once
  // Chunks are never freed or moved: readers need no lock.
  static std::atomic<std::atomic<uint32_t>*> chunks_[kMaxChunks];
  static std::atomic<uint64_t> releases_;
};

class Object {
 public:
  Object() : ticket_(LifeTable::Acquire()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { LifeTable::Release(ticket_.slot); }

  // True from the Destroy call on; the object itself is deleted at the end of the frame.
  bool IsDestroyed() const { return destroyed_; }
  LifeTable::Ticket Ticket() const { return ticket_; }

 protected:
  friend class SceneManager;
  bool destroyed_ = false;

 private:
  // The ticket beside the destroyed flag; nothing else, so that a scene object's own fields
  // that re-placing it touches share the first cache line with them.
  LifeTable::Ticket ticket_;
};

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* p) : ptr_(p) {  // NOLINT: implicit on purpose, like a pointer
    if (p) ticket_ = p->Ticket();
  }
  // Null once the object was deleted.
  T* Get() const { return ptr_ && LifeTable::Alive(ticket_) ? ptr_ : nullptr; }
  // Null as soon as Destroy was called on it.
  T* GetLive() const {
    T* p = Get();
    return p && !p->IsDestroyed() ? p : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const WeakRef& o) const { return ptr_ == o.ptr_; }

 private:
  T* ptr_ = nullptr;
  LifeTable::Ticket ticket_;
};

}  // namespace engine
