// Counts the program's heap allocations by replacing operator new; include it in one source
// of a benchmark program only. A program may count only inside what it measures.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace gcbench {
inline std::atomic<long> g_allocations{0};
inline bool g_count_allocations = true;
inline long AllocationCount() {
  return g_allocations.load(std::memory_order_relaxed);
}
}  // namespace gcbench

void* operator new(std::size_t n) {
  if (gcbench::g_count_allocations) gcbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
