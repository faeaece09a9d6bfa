/*
 * Replaces the global operator new and delete so that each allocation made through them adds one
 * to bench::allocCount before malloc runs. The deletes only free, so the count never falls and a
 * reader compares two readings.
 */
#include "AllocCounter.hpp"

#include <cstdlib>
#include <new>

namespace bench {
std::atomic<std::uint64_t> allocCount{0};
}

namespace {
void* countedAlloc(std::size_t size) {
  bench::allocCount.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be thrown as bad_alloc below.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try { return countedAlloc(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
