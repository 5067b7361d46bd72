// Counts the program's heap allocations, for the benchmarks that report
// them: it replaces the global operator new and delete, so one source file
// of a benchmark program includes it, and reads Allocations() before and
// after the work it measures. A benchmark may also set allocationHook to be told
// of each allocation (see allocation_sites.h: where they come from).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace ht::bench {
inline std::atomic<long> allocationCount{0};
inline long Allocations() { return allocationCount.load(std::memory_order_relaxed); }
inline void (*allocationHook)() = nullptr;
}  // namespace ht::bench

void* operator new(std::size_t size) {
  ht::bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (ht::bench::allocationHook != nullptr) ht::bench::allocationHook();
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
